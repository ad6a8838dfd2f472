import { useEffect, useState } from 'preact/hooks';
import { CloseIcon } from '../icons/icons';

export type ToastType = 'info' | 'success' | 'error';

interface Toast {
  id: number;
  text: string;
  type: ToastType;
}

const TOAST_LIFETIME_MS = 3000;

let nextToastId = 1;
let addToast: ((text: string, type: ToastType, lifetimeMs: number) => void) | null = null;

/** Shows a short message in the window's bottom corner; does nothing while no container is mounted. */
export function showToast(text: string, type: ToastType = 'info', lifetimeMs = TOAST_LIFETIME_MS): void {
  addToast?.(text, type, lifetimeMs);
}

export function ToastContainer() {
  const [toasts, setToasts] = useState<Toast[]>([]);

  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const add = (text: string, type: ToastType, lifetimeMs: number) => {
      const id = nextToastId++;
      // Newest first, so the latest message is the one read first.
      setToasts((current) => [{ id, text, type }, ...current]);
      const timer = setTimeout(() => {
        timers.delete(timer);
        setToasts((current) => current.filter((toast) => toast.id !== id));
      }, lifetimeMs);
      timers.add(timer);
    };
    addToast = add;
    return () => {
      if (addToast === add) addToast = null;
      timers.forEach(clearTimeout);
    };
  }, []);

  const dismiss = (id: number) => setToasts((current) => current.filter((toast) => toast.id !== id));

  // The live region stays in place, empty or not: a screen reader announces what is added to one it already knows.
  return (
    <div class="toast-container" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} class={`toast toast-${toast.type}`}>
          {toast.text}
          <button type="button" class="toast-dismiss" title="Dismiss" aria-label="Dismiss" onClick={() => dismiss(toast.id)}>
            <CloseIcon size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
