// The page's folders run one way: app/ composes the features; a feature
// reaches another only through that feature's index.ts, only when that one
// comes before it in the features' order (so no two features reach each
// other, however far round), and never reaches app/; the shared folders
// (api, ui, shared, icons, styles) reach neither.
import path from 'node:path';

/**
 * options: `sourceRoot`, the page's source folder (absolute); `shared`, the
 * names of its folders every other folder may import from; `features`, the
 * features in order, lowest first. Every other folder of the source root is a
 * feature, except `app`.
 */
export const folderBoundaries = {
  meta: {
    type: 'problem',
    docs: { description: 'keeps the imports between the folders of the page one way' },
    schema: [
      {
        type: 'object',
        properties: {
          sourceRoot: { type: 'string' },
          shared: { type: 'array', items: { type: 'string' } },
          features: { type: 'array', items: { type: 'string' }, uniqueItems: true },
        },
        required: ['sourceRoot', 'shared', 'features'],
        additionalProperties: false,
      },
    ],
    messages: {
      app: 'Only the page start imports app/; {{from}} gets what it needs through props.',
      internals: "Import {{feature}} through its index ('../{{feature}}'), not its module {{module}}.",
      upward: 'The shared folder {{from}} imports no feature and not app/ ({{target}}).',
      order:
        "{{from}}/ comes before {{target}}/ in the features' order and imports none after it; move what both use to shared/ or ui/.",
      unplaced: "{{feature}}/ has no place in the features' order of the page's lint set-up.",
    },
  },

  create(context) {
    const [{ sourceRoot, shared, features }] = context.options;
    /**
     * The first step of a path below the source root (a folder, or a file of
     * the root itself) and the rest of the path; null outside the root.
     */
    const placeOf = (file) => {
      const relative = path.relative(sourceRoot, file);
      if (relative === '' || relative.startsWith('..') || path.isAbsolute(relative)) return null;
      const [folder, ...rest] = relative.split(path.sep);
      return { folder, rest: rest.join('/') };
    };
    const kindOf = (folder) => (folder === 'app' ? 'app' : shared.includes(folder) ? 'shared' : 'feature');

    // The files of the root itself (the page start) may import anything.
    const from = placeOf(context.filename);
    if (!from || from.rest === '') return {};
    const fromKind = kindOf(from.folder);

    // A feature imports only the features before it in the order, so that
    // no circle of imports runs between features.
    const checkOrder = (source, target) => {
      const unplaced = [from.folder, target].find((feature) => !features.includes(feature));
      if (unplaced) {
        context.report({ node: source, messageId: 'unplaced', data: { feature: unplaced } });
      } else if (features.indexOf(target) > features.indexOf(from.folder)) {
        context.report({ node: source, messageId: 'order', data: { from: from.folder, target } });
      }
    };

    const check = (source) => {
      if (typeof source?.value !== 'string' || !source.value.startsWith('.')) return;
      const target = placeOf(path.resolve(path.dirname(context.filename), source.value));
      if (!target || target.folder === from.folder) return;
      const targetKind = kindOf(target.folder);
      if (targetKind === 'shared') return;
      if (fromKind === 'shared') {
        context.report({ node: source, messageId: 'upward', data: { from: `${from.folder}/`, target: source.value } });
      } else if (targetKind === 'app') {
        context.report({ node: source, messageId: 'app', data: { from: `${from.folder}/` } });
      } else if (target.rest !== '' && target.rest !== 'index') {
        context.report({
          node: source,
          messageId: 'internals',
          data: { feature: target.folder, module: target.rest },
        });
      } else if (fromKind === 'feature') {
        checkOrder(source, target.folder);
      }
    };

    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
    };
  },
};
