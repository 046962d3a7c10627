import { defineConfig } from 'vitest/config';

// End-to-end tests of the real desktop program under Xvfb and a private D-Bus session.
export default defineConfig({
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['e2e/desktop/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
