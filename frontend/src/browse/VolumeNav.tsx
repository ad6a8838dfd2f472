import { useEffect, useRef, useState } from 'preact/hooks';
import { moveTab, type TabKey } from './tabs';
import { tabIcons } from './tabIcons';

interface Props {
  activeTab: TabKey;
  onTabChange: (tab: TabKey) => void;
  tabOrder: TabKey[];
  onReorder: (order: TabKey[]) => void;
}

/** Horizontal travel that turns a press into a drag; anything up to it is a click. */
const DRAG_THRESHOLD_PX = 8;

/** The volume tabs of the header; a tab dragged sideways onto another one moves there. */
export function VolumeNav({ activeTab, onTabChange, tabOrder, onReorder }: Props) {
  const [draggedIndex, setDraggedIndex] = useState<number | null>(null);
  const [targetIndex, setTargetIndex] = useState<number | null>(null);
  const tabs = useRef<Array<HTMLButtonElement | null>>([]);
  const dragging = useRef(false);
  const removeListeners = useRef<(() => void) | null>(null);

  useEffect(() => () => removeListeners.current?.(), []);

  const tabAt = (x: number) =>
    tabs.current.findIndex((tab) => {
      if (!tab) return false;
      const box = tab.getBoundingClientRect();
      return box.left <= x && x <= box.right;
    });

  const onPointerDown = (index: number, down: PointerEvent) => {
    if (down.button !== 0) return;
    removeListeners.current?.();
    const startX = down.clientX;
    let target: number | null = null;

    const onMove = (move: PointerEvent) => {
      if (!dragging.current) {
        if (Math.abs(move.clientX - startX) <= DRAG_THRESHOLD_PX) return;
        dragging.current = true;
        setDraggedIndex(index);
      }
      // Over no tab (a gap, or beyond the ends), the last target stays.
      const over = tabAt(move.clientX);
      if (over >= 0) {
        target = over;
        setTargetIndex(over);
      }
    };
    const onUp = () => {
      const dropped = dragging.current && target !== null && target !== index;
      removeListeners.current?.();
      dragging.current = false;
      setDraggedIndex(null);
      setTargetIndex(null);
      if (dropped && target !== null) onReorder(moveTab(tabOrder, index, target));
    };

    document.addEventListener('pointermove', onMove);
    document.addEventListener('pointerup', onUp);
    removeListeners.current = () => {
      document.removeEventListener('pointermove', onMove);
      document.removeEventListener('pointerup', onUp);
      removeListeners.current = null;
    };
  };

  return (
    <nav class="volume-nav">
      {tabOrder.map((tab, index) => {
        const Icon = tabIcons[tab];
        const classes = ['volume-nav-tab'];
        if (tab === activeTab) classes.push('active');
        if (index === draggedIndex) classes.push('dragging');
        if (draggedIndex !== null && index === targetIndex && index !== draggedIndex) classes.push('drag-over');
        return (
          <button
            key={tab}
            type="button"
            ref={(element) => {
              tabs.current[index] = element;
            }}
            class={classes.join(' ')}
            // Narrow windows show the icon alone; the name stays for the pointer and assistive technology.
            title={tab}
            aria-label={tab}
            onPointerDown={(event) => onPointerDown(index, event)}
            onClick={() => {
              if (!dragging.current) onTabChange(tab);
            }}
          >
            <Icon size={18} className="tab-icon" />
            <span>{tab}</span>
          </button>
        );
      })}
    </nav>
  );
}
