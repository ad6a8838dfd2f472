// The page's lint: the rules of hooks, so that no effect or callback reads a
// value its dependency list leaves out, and the one-way imports between the
// page's folders and between its features. The type check covers the rest.
import { fileURLToPath } from 'node:url';
import tsParser from '@typescript-eslint/parser';
import reactHooks from 'eslint-plugin-react-hooks';
import { folderBoundaries } from './folderBoundaries.js';

/** The folders every folder of the page may import from. */
const SHARED_FOLDERS = ['api', 'ui', 'shared', 'icons', 'styles'];

/**
 * The features, lowest first: a feature imports only those before it (each
 * through its index), so no two features import each other.
 */
const FEATURE_ORDER = [
  'assistant',
  'browse',
  'readaloud',
  'talks',
  'reader',
  'study',
  'search',
  'settings',
  'firstrun',
  'home',
  'hymns',
  'journey',
  'tutorial',
];

export default [
  {
    files: ['src/**/*.{ts,tsx}', 'test/**/*.{ts,tsx}'],
    languageOptions: {
      parser: tsParser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    plugins: { 'react-hooks': reactHooks, page: { rules: { 'folder-boundaries': folderBoundaries } } },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    // The tests reach into any module they check.
    files: ['src/**/*.{ts,tsx}'],
    rules: {
      'page/folder-boundaries': [
        'error',
        {
          sourceRoot: fileURLToPath(new URL('../src', import.meta.url)),
          shared: SHARED_FOLDERS,
          features: FEATURE_ORDER,
        },
      ],
    },
  },
];
