import { defineConfig } from 'vitest/config';

// The Windows backend's Win32 parts run under Wine on a private X desktop (after
// scripts/windows-core.sh has cross-built them). One file at a time: each runs
// Wine's prefix with a server of its own on its own display.
export default defineConfig({
  test: {
    // A stray .only would hide every other test of the suite: it fails the run instead.
    allowOnly: false,
    include: ['e2e/windows/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 240_000,
    fileParallelism: false,
  },
});
