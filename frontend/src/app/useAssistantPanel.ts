import { useRef, useState } from 'preact/hooks';

/**
 * Whether the Scripture Assistant's panel is open beside the main area. However
 * the panel closes (its button, Escape), the keyboard goes back to the
 * header's toggle that opened it, never to the page's body.
 */
export function useAssistantPanel() {
  const [open, setOpen] = useState(false);
  const toggleRef = useRef<HTMLButtonElement>(null);
  return {
    assistantOpen: open,
    assistantToggleRef: toggleRef,
    toggleAssistant: () => setOpen((wasOpen) => !wasOpen),
    closeAssistant: () => {
      setOpen(false);
      toggleRef.current?.focus();
    },
  };
}
