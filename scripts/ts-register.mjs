// Lets a plain Node script import the project's TypeScript modules (the test
// harnesses and their helpers), as Vitest does for the tests: importing this
// module registers loader hooks (scripts/ts-hooks.mjs) for the rest of the
// process. Import it first, then import the .ts modules dynamically:
//
//   import '../../scripts/ts-register.mjs';
//   const { Desktop } = await import('../../e2e/desktop/harness.ts');
import { register } from 'node:module';

register('./ts-hooks.mjs', import.meta.url);
