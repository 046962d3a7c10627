import { defineConfig } from 'vitest/config';

// End-to-end tests of the built interface (build/web) in Debian's Chromium.
export default defineConfig({
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['e2e/browser/**/*.test.ts'],
    setupFiles: ['e2e/browser/setup.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
