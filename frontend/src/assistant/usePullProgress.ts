import { useEvent } from '../api/events';
import { textOf } from '../api/textOf';
import { DOWNLOAD_FAILED, MODEL_READY } from './engine';

interface ProgressView {
  setPercent: (percent: number) => void;
  setStatusText: (text: string) => void;
  onSuccess: () => void;
  onError: (text: string) => void;
}

const number = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/**
 * Follows the model download, whoever started it: a percent above 0 and a
 * non-empty message are shown, and the two final events end it. A failure's
 * message goes to the error line only, so it is not shown twice.
 */
export function usePullProgress(view: ProgressView) {
  useEvent('ollama-pull-progress', (payload) => {
    const percent = number(payload.percent);
    const message = textOf(payload.message);
    if (percent > 0) view.setPercent(percent);
    const status = textOf(payload.status);
    if (message && status !== 'error') view.setStatusText(message);
    if (status === 'success') {
      view.setPercent(100);
      view.setStatusText(MODEL_READY);
      view.onSuccess();
    } else if (status === 'error') {
      view.onError(message || DOWNLOAD_FAILED);
    }
  });
}
