// ESLint for the TypeScript and the plain scripts: the recommended rules of ESLint
// and typescript-eslint. Formatting is Prettier's (.prettierrc.json), not ESLint's.
import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['build/', 'node_modules/', 'e2e/artifacts/', 'bench/out/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
    rules: {
      // `_`-prefixed names are deliberately unused (a parameter kept for its position).
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }],
    },
  },
  // The interface runs in the web view; tests, benchmarks and scripts run in Node,
  // and what the browser tests and benchmarks hand to page.evaluate runs in the page.
  { files: ['ui/**', 'model/**'], languageOptions: { globals: globals.browser } },
  {
    files: ['e2e/**', 'bench/**', 'tests/**', 'scripts/**', '*.ts', '*.js', '**/*.test.ts', '**/*.test.tsx'],
    languageOptions: { globals: { ...globals.node } },
  },
  { files: ['e2e/browser/**', 'bench/**'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  // A `.only` left in a test file hides every other test of its file and suite
  // (`it.only`, `describe.only`, `it.each(…).only`, `describe.skipIf(…).only` …).
  {
    files: ['**/*.test.ts', '**/*.test.tsx', 'e2e/**', 'tests/**'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector:
            'MemberExpression[property.name="only"]:matches([object.name=/^(it|test|describe|suite|bench)$/], ' +
            '[object.object.name=/^(it|test|describe|suite|bench)$/], [object.callee.object.name=/^(it|test|describe|suite|bench)$/])',
          message: 'A .only hides every other test of the suite: remove it before committing.',
        },
      ],
    },
  },
);
