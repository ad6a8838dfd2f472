import { readFileSync } from 'node:fs';
import { defineConfig } from 'vite';

// The program's version has one home, the project() call of the top
// CMakeLists.txt; the page shows it as __APP_VERSION__.
const projectCall = /project\(lectaria VERSION (\d+\.\d+\.\d+)/.exec(
  readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8'),
);
if (!projectCall) {
  throw new Error('The top CMakeLists.txt names no project version');
}

// The font faces keep readable names in the build; everything else is named
// after its source file. All names carry a content hash.
const fontNames: Record<string, string> = {
  'inter-latin-400-normal.woff2': 'inter-regular',
  'inter-latin-500-normal.woff2': 'inter-medium',
  'inter-latin-600-normal.woff2': 'inter-semibold',
  'eb-garamond-latin-400-normal.woff2': 'eb-garamond-regular',
  'eb-garamond-latin-400-italic.woff2': 'eb-garamond-italic',
  'eb-garamond-latin-600-normal.woff2': 'eb-garamond-semibold',
  'cormorant-garamond-latin-400-normal.woff2': 'cormorant-garamond-regular',
  'cormorant-garamond-latin-600-normal.woff2': 'cormorant-garamond-semibold',
  'cormorant-garamond-latin-700-normal.woff2': 'cormorant-garamond-bold',
};

export default defineConfig({
  base: '/',
  define: { __APP_VERSION__: JSON.stringify(projectCall[1]) },
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The shell serves one script module and one style sheet: no split chunks,
    // no inlined data URLs, no preload helper.
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/[name]-[hash].js',
        assetFileNames: (asset) => {
          const font = asset.names.map((name) => fontNames[name]).find(Boolean);
          return font ? `assets/${font}-[hash][extname]` : 'assets/[name]-[hash][extname]';
        },
      },
    },
  },
});
