import { useEffect, useState } from 'preact/hooks';

export type ToastType = 'info' | 'success' | 'error';

interface Toast {
  id: number;
  text: string;
  type: ToastType;
}

const TOAST_LIFETIME_MS = 3000;

let nextToastId = 1;
let addToast: ((text: string, type: ToastType, lifetimeMs: number) => void) | null = null;

/** Shows a short message at the bottom of the window; does nothing while no container is mounted. */
export function showToast(text: string, type: ToastType = 'info', lifetimeMs = TOAST_LIFETIME_MS): void {
  addToast?.(text, type, lifetimeMs);
}

export function ToastContainer() {
  const [toasts, setToasts] = useState<Toast[]>([]);

  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const add = (text: string, type: ToastType, lifetimeMs: number) => {
      const id = nextToastId++;
      setToasts((current) => [...current, { id, text, type }]);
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

  // The live region stays in place, empty or not: a screen reader announces what is added to one it already knows.
  return (
    <div class="toast-container" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} class={`toast toast-${toast.type}`}>
          {toast.text}
        </div>
      ))}
    </div>
  );
}
