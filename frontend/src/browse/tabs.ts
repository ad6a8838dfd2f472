export const defaultTabOrder = [
  'BOOK OF MORMON',
  'BIBLE',
  'D&C',
  'PEARL OF GREAT PRICE',
  'COPTIC',
  'DEAD SEA SCROLLS',
  'RUSSIAN ORTHODOX',
  'ANCIENT WITNESSES',
  'HYMNS',
] as const;

/** A tab's key is also its label. */
export type TabKey = (typeof defaultTabOrder)[number];

export const HYMNS_TAB = 'HYMNS';
export const START_TAB: TabKey = 'BOOK OF MORMON';

/** The tabs that list books of volumes (all but the hymnal). */
export type VolumeTabKey = Exclude<TabKey, typeof HYMNS_TAB>;

/** Volume abbreviations each tab loads, in list order. */
export const tabVolumes: Record<VolumeTabKey, readonly string[]> = {
  'BOOK OF MORMON': ['bom'],
  BIBLE: ['ot', 'nt'],
  'D&C': ['dc'],
  'PEARL OF GREAT PRICE': ['pgp'],
  COPTIC: ['coptic'],
  'DEAD SEA SCROLLS': ['dss'],
  'RUSSIAN ORTHODOX': ['russian'],
  'ANCIENT WITNESSES': ['aw'],
};

function isTabKey(value: unknown): value is TabKey {
  return typeof value === 'string' && (defaultTabOrder as readonly string[]).includes(value);
}

/**
 * Turns whatever was stored as the tab order into a usable one: anything but
 * an array gives the default order; unknown and repeated keys are dropped and
 * missing tabs are appended in default order, so every tab stays reachable.
 */
export function repairTabOrder(stored: unknown): TabKey[] {
  if (!Array.isArray(stored)) return [...defaultTabOrder];
  const order: TabKey[] = [];
  for (const key of stored) {
    if (isTabKey(key) && !order.includes(key)) order.push(key);
  }
  for (const key of defaultTabOrder) {
    if (!order.includes(key)) order.push(key);
  }
  return order;
}

/**
 * Moves the key at `from` to the position of the key at `to`: it is taken out
 * first and inserted at `to` in the shortened list, so moving right lands after
 * the target and moving left before it.
 */
export function moveTab(order: readonly TabKey[], from: number, to: number): TabKey[] {
  const next = [...order];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}
