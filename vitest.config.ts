import { defineConfig } from 'vitest/config';

// Unit and component tests: the model in Node, the views in jsdom.
export default defineConfig({
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['model/**/*.test.ts', 'ui/**/*.test.ts', 'ui/**/*.test.tsx'],
    environment: 'node',
  },
});
