import { useState } from 'preact/hooks';

/** Whether the Scripture Assistant's panel is open beside the main area. */
export function useAssistantPanel() {
  const [open, setOpen] = useState(false);
  return {
    assistantOpen: open,
    toggleAssistant: () => setOpen((wasOpen) => !wasOpen),
    closeAssistant: () => setOpen(false),
  };
}
