import { defineConfig } from 'vitest/config';

// The Windows installer and portable zip (`make package-windows`), tried under Wine.
export default defineConfig({
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['e2e/installer/**/*.test.ts'],
    environment: 'node',
    testTimeout: 240_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
