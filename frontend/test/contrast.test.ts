import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const tokens = readFileSync(join(import.meta.dirname, '../src/styles/tokens.css'), 'utf8');
const lightTheme = tokens.slice(0, tokens.indexOf("[data-theme='dark']"));

/** A light-theme token's value as [r, g, b, alpha], each 0..1. */
function colour(name: string): number[] {
  const hex = new RegExp(`${name}:\\s*#([0-9a-f]{6})([0-9a-f]{2})?;`, 'i').exec(lightTheme);
  if (!hex) throw new Error(`${name} is no hex colour of the light theme`);
  const channels = [0, 2, 4].map((at) => parseInt(hex[1].slice(at, at + 2), 16) / 255);
  return [...channels, hex[2] ? parseInt(hex[2], 16) / 255 : 1];
}

const over = ([r, g, b, a]: number[], [br, bg, bb]: number[]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a), 1];

function luminance([r, g, b]: number[]): number {
  const linear = (c: number) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

const contrast = (a: number[], b: number[]) => {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
};

// Every light surface gold text is drawn on: the page, the main area, and the
// faint gold tints of hovered and marked items and of highlighted text.
const surfaces = ['--bg', '--bg-content'].flatMap((base) => [
  colour(base),
  over(colour('--accent-bg'), colour(base)),
  over(colour('--accent-bg-strong'), colour(base)),
  over(colour('--highlight-gold'), colour(base)),
]);

describe('gold text on the light theme', () => {
  it.each([
    ['--accent-text', 4.5],
    ['--accent-title', 3],
  ])('%s reads at %s:1 or better on every light surface', (token, minimum) => {
    for (const surface of surfaces) expect(contrast(colour(token), surface)).toBeGreaterThanOrEqual(minimum);
  });

  it('is needed: the gold itself does not read as text', () => {
    expect(contrast(colour('--accent'), colour('--bg-content'))).toBeLessThan(3);
  });
});
