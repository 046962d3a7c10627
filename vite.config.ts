import { defineConfig } from 'vite';

// The interface build. Its output in build/web is what the desktop program embeds
// and what an ordinary browser can open: index.html, one script, one stylesheet
// and the two images of assets/.
export default defineConfig({
  root: 'ui',
  base: './',
  publicDir: '../assets',
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: '../build/web',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    target: 'es2022',
  },
});
