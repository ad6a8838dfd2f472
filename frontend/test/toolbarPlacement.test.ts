import { describe, expect, it } from 'vitest';
import { placeToolbar, type PlacementInput } from '../src/reader/toolbarPlacement';

// A reader showing window pixels 100..700 down and 300..1000 across; a toolbar of 280 by 36.
const view = { top: 100, bottom: 700, left: 300, right: 1000 };
const toolbar = { width: 280, height: 36 };
const input = (block: { top: number; left: number }, anchor: Partial<PlacementInput['anchor']> = {}): PlacementInput => ({
  anchor: { top: 0, bottom: 60, left: 0, right: 600, ...anchor },
  above: 44,
  toolbar,
  block,
  view,
});

describe('placeToolbar', () => {
  it.each<[string, PlacementInput, { top: number; left: number }]>([
    ['above a verse with room above it', input({ top: 400, left: 340 }), { top: -44, left: 0 }],
    ['below a verse at the top of the view', input({ top: 120, left: 340 }), { top: 68, left: 0 }],
    ['below a verse whose top is scrolled out of view', input({ top: 60, left: 340 }), { top: 68, left: 0 }],
    ['shifted left for words at the right margin', input({ top: 400, left: 340 }, { left: 600, right: 650 }), { top: -44, left: 372 }],
    ['inside the view for a verse taller than the view', input({ top: 90, left: 340 }, { bottom: 900 }), { top: 566, left: 0 }],
    ['at the left edge when the view is narrower than the toolbar', { ...input({ top: 400, left: 340 }), view: { ...view, right: 500 } }, { top: -44, left: -32 }],
  ])('opens %s', (_label, placement, expected) => {
    expect(placeToolbar(placement)).toEqual(expected);
  });
});
