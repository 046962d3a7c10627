import { defineConfig } from 'vitest/config';

// End-to-end tests of the built interface (build/web) in Debian's Chromium.
export default defineConfig({
  test: {
    include: ['e2e/browser/**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
