import { defineConfig } from 'vitest/config';

// Tests of the project's own scripts and test tooling: the set-up's Node.js, the test
// summary, and the bounded waits of the desktop harness.
export default defineConfig({
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['tests/scripts/*.test.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
