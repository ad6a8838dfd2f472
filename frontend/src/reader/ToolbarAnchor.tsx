import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { placeToolbar, TOOLBAR_MARGIN_PX, type Box } from './toolbarPlacement';
import { useFocusBackToVerse, verseLineOf } from './useFocusBackToVerse';

interface Props {
  /** The selected words relative to the verse block, or null for the whole verse line. */
  words: Box | null;
  /** Moves the focus to the toolbar's first button (it was opened from the keyboard). */
  takeFocus: boolean;
  children: ComponentChildren;
}

/** Space between a verse's top-left corner and the toolbar opened above it. */
const ABOVE_VERSE_PX = 44;
/** Space between the selected words' top and the toolbar opened above them. */
const ABOVE_SELECTION_PX = 50;

/** The part of the scrolling main area that is on screen, without its scroll bar. */
function visibleBox(element: Element | null): Box {
  const window_ = { top: 0, left: 0, right: window.innerWidth, bottom: window.innerHeight };
  if (!(element instanceof HTMLElement)) return window_;
  const box = element.getBoundingClientRect();
  return {
    top: Math.max(box.top, window_.top),
    left: Math.max(box.left, window_.left),
    right: Math.min(box.left + element.clientWidth, window_.right),
    bottom: Math.min(box.top + element.clientHeight, window_.bottom),
  };
}

/**
 * Holds a verse's toolbar inside the verse block, placed before it is first
 * painted so that it lies fully inside the visible reader (above the verse or
 * the selected words when there is room, below otherwise, shifted left at the
 * right edge). It is positioned in the block, so it scrolls with its words.
 */
export function ToolbarAnchor({ words, takeFocus, children }: Props) {
  const holder = useRef<HTMLDivElement>(null);
  useFocusBackToVerse(holder);

  useLayoutEffect(() => {
    const element = holder.current;
    const block = element?.parentElement;
    if (!element || !block) return;
    const view = visibleBox(element.closest('.app-content'));
    element.style.maxWidth = `${Math.max(0, view.right - view.left - 2 * TOOLBAR_MARGIN_PX)}px`;
    const blockBox = block.getBoundingClientRect();
    const lineBox = verseLineOf(element)?.getBoundingClientRect();
    const anchor = words ?? {
      top: 0,
      left: 0,
      bottom: lineBox ? lineBox.bottom - blockBox.top : 0,
      right: lineBox ? lineBox.right - blockBox.left : 0,
    };
    const size = element.getBoundingClientRect();
    const place = placeToolbar({
      anchor,
      above: words ? ABOVE_SELECTION_PX : ABOVE_VERSE_PX,
      toolbar: { width: size.width, height: size.height },
      block: { top: blockBox.top, left: blockBox.left },
      view,
    });
    element.style.top = `${place.top}px`;
    element.style.left = `${place.left}px`;
    if (takeFocus) element.querySelector<HTMLElement>('button')?.focus({ preventScroll: true });
  }, [words, takeFocus]);

  return (
    <div class="verse-toolbar-anchor" ref={holder}>
      {children}
    </div>
  );
}
