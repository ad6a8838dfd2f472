import { CommandClient } from '../api/commands';
import { fallbackEntries, type SidebarEntry } from './entries';
import { tabVolumes, type VolumeTabKey } from './tabs';

/**
 * The books of a volume tab: all of its volumes asked at once and listed in
 * tab order; if any of them fails, the tab's fixed fallback list instead.
 */
export async function loadBookList(tab: VolumeTabKey): Promise<SidebarEntry[]> {
  try {
    const lists = await Promise.all(tabVolumes[tab].map((volume) => CommandClient.getBooks(volume)));
    return lists.flat();
  } catch {
    return fallbackEntries(tab);
  }
}
