import { useState } from 'preact/hooks';
import type { TabKey } from '../browse';
import { loadTabOrder, saveTabOrder } from './storage';

/** The order of the volume tabs, as the user last dragged them; kept across starts. */
export function useTabOrder() {
  const [tabOrder, setTabOrder] = useState<TabKey[]>(loadTabOrder);
  const reorderTabs = (order: TabKey[]) => {
    setTabOrder(order);
    saveTabOrder(order);
  };
  return { tabOrder, reorderTabs };
}
