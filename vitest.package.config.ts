import { defineConfig } from 'vitest/config';

// The Debian package: installed on this machine, started, removed again.
export default defineConfig({
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['e2e/package/**/*.test.ts'],
    environment: 'node',
    testTimeout: 180_000,
    hookTimeout: 180_000,
    fileParallelism: false,
  },
});
