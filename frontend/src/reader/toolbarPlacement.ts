/** A box in some coordinate space: window coordinates for `view`, the verse block's for anchors. */
export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface PlacementInput {
  /** What the toolbar acts on (the verse line, or the selected words), relative to the verse block. */
  anchor: Box;
  /** Space kept between the anchor's top and the toolbar's top when the toolbar opens above it. */
  above: number;
  toolbar: { width: number; height: number };
  /** The verse block's top-left corner in window coordinates. */
  block: { top: number; left: number };
  /** The part of the reader the user sees, in window coordinates. */
  view: Box;
}

/** Space kept between the toolbar and the edges of the visible reader, and below its anchor. */
export const TOOLBAR_MARGIN_PX = 8;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));

/**
 * Where the toolbar goes, relative to the verse block, so that it lies fully
 * inside the visible reader: above its anchor when there is room, otherwise
 * below it; shifted left when it would pass the right edge. Being relative to
 * the block, it scrolls along with the words it belongs to.
 */
export function placeToolbar({ anchor, above, toolbar, block, view }: PlacementInput): { top: number; left: number } {
  const topLimit = view.top + TOOLBAR_MARGIN_PX - block.top;
  const bottomLimit = view.bottom - TOOLBAR_MARGIN_PX - toolbar.height - block.top;
  let top = anchor.top - above;
  if (top < topLimit) top = anchor.bottom + TOOLBAR_MARGIN_PX;
  top = clamp(top, topLimit, bottomLimit);
  const leftLimit = view.left + TOOLBAR_MARGIN_PX - block.left;
  const rightLimit = view.right - TOOLBAR_MARGIN_PX - toolbar.width - block.left;
  return { top, left: clamp(anchor.left, leftLimit, rightLimit) };
}
