import { useEffect } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import type { RecoveryNotice } from '../api/types';
import { showToast } from '../ui/toast';

/** Long enough to read the folder name. */
const NOTICE_LIFETIME_MS = 20000;

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function recoveryNoticeText(notice: RecoveryNotice): string {
  return (
    'Your study data was damaged. Recovered ' +
    `${counted(notice.highlights, 'highlight', 'highlights')}, ${counted(notice.notes, 'note', 'notes')} and ` +
    `${counted(notice.reading_progress, 'reading-progress entry', 'reading-progress entries')}. ` +
    (notice.dropped
      ? `${counted(notice.dropped, 'unreadable entry was', 'unreadable entries were')} left out. `
      : '') +
    `The damaged file was kept as ${notice.kept_as}`
  );
}

/** Tells once, at start, what the program recovered from damaged study data; the program answers it only once. */
export function useRecoveryNotice(): void {
  useEffect(() => {
    CommandClient.takeRecoveryNotice()
      .then((notice) => {
        if (notice) showToast(recoveryNoticeText(notice), 'error', NOTICE_LIFETIME_MS);
      })
      .catch(() => {
        // Without the notice the page works as ever.
      });
  }, []);
}
