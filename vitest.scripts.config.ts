import { defineConfig } from 'vitest/config';

// Tests of the project's own scripts: the set-up's Node.js and the test summary.
export default defineConfig({
  test: {
    include: ['tests/scripts/*.test.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
