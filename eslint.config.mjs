// The page's, the studio's and their unit tests' scripts: ESLint's
// recommended rules, each file with the globals of where it runs.
import js from '@eslint/js';
import globals from 'globals';

export default [
  // sw.js is a template the build fills in (cmake/web-worker.cmake).
  { ignores: ['build*/', 'node_modules/', '.cache/', 'site-test/', 'web/sw.js'] },
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022, sourceType: 'module',
      // createHopscape: the program's own script (hopscape.js), loaded first.
      globals: { ...globals.browser, createHopscape: 'readonly' },
    },
    rules: {
      // A caught error that is not used is named `e` by habit; a rest
      // element leaves out what it names on purpose.
      'no-unused-vars': ['error', { caughtErrors: 'none', args: 'none', ignoreRestSiblings: true }],
      // The game file's reader looks for control characters on purpose.
      'no-control-regex': 'off',
    },
  },
  {
    files: ['web/studio-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.worker, createHopscapeStudio: 'readonly' } },
  },
  {
    files: ['tests/web/unit/**/*.js', 'eslint.config.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.node } },
    rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true }] },
  },
];
