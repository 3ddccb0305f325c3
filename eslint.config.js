import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig(
  // CMake build folders sit at the top level under several names.
  { ignores: ['public/build/**', 'node_modules/**', 'build*/**'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ['resources/js/**/*.{ts,tsx}'],
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
  },
  {
    files: [
      '*.{js,ts}',
      'scripts/**/*.mjs',
      'tests/reliability/**/*.mjs',
      'tests/differential/**/*.ts',
      'tests/windows/*.mjs',
      'desktop/windows/*.mjs',
    ],
    languageOptions: { globals: globals.node },
  },
  {
    // Browser tests run in Node and hand functions to the page.
    files: ['e2e/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    rules: {
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_' },
      ],
      '@typescript-eslint/consistent-type-imports': 'error',
    },
  },
);
