import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const stylesDir = join(import.meta.dirname, '../src/styles');
const sheets = readdirSync(stylesDir)
  .filter((name) => name.endsWith('.css'))
  .map((name) => ({ name, text: readFileSync(join(stylesDir, name), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '') }));

const colourLiteral = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(|:\s*[^;{}]*\b(?:white|black)\b(?![-\w])/gi;

/** Every selector with the at-rules around it, once per place it is defined; keyframe steps left out. */
function selectorsOf(text: string): string[] {
  const found: string[] = [];
  const open: string[] = [];
  let prelude = '';
  for (const char of text) {
    if (char === '{') {
      const selector = prelude.trim().replace(/\s+/g, ' ');
      if (!selector.startsWith('@') && !open.some((outer) => outer.startsWith('@keyframes'))) {
        for (const one of selector.split(',')) found.push([...open, one.trim()].join(' » '));
      }
      open.push(selector);
      prelude = '';
    } else if (char === '}') {
      open.pop();
      prelude = '';
    } else if (char === ';') {
      prelude = '';
    } else {
      prelude += char;
    }
  }
  return found;
}

describe('style sheets', () => {
  it('take every colour from the design tokens', () => {
    const literals = sheets
      .filter(({ name }) => name !== 'tokens.css')
      .flatMap(({ name, text }) => (text.match(colourLiteral) ?? []).map((literal) => `${name}: ${literal}`));
    expect(literals).toEqual([]);
  });

  it('define each selector once', () => {
    const seen = new Map<string, string>();
    const repeated: string[] = [];
    for (const { name, text } of sheets) {
      for (const selector of selectorsOf(text)) {
        const first = seen.get(selector);
        if (first) repeated.push(`${selector} (${first}, ${name})`);
        else seen.set(selector, name);
      }
    }
    expect(repeated).toEqual([]);
  });
});
