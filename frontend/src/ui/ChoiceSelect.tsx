import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

interface Props {
  id?: string;
  class: string;
  title?: string;
  'aria-label'?: string;
  disabled?: boolean;
  value: string;
  onChoose: (value: string) => void;
  children: ComponentChildren;
}

/**
 * A drop-down whose value the page may also set by itself. WebKit sends no
 * change event when the user picks the option picked last by hand, even after
 * the page has shown another one in between; so whenever the page's value
 * departs from the user's last pick, the select is made afresh (keeping the
 * keyboard focus), and every pick of the user reaches `onChoose`.
 */
export function ChoiceSelect({ value, onChoose, children, ...attributes }: Props) {
  const element = useRef<HTMLSelectElement>(null);
  const picked = useRef(value);
  const generation = useRef(0);
  const refocus = useRef(false);
  if (value !== picked.current) {
    picked.current = value;
    generation.current += 1;
    refocus.current = element.current !== null && document.activeElement === element.current;
  }

  useLayoutEffect(() => {
    if (refocus.current) element.current?.focus({ preventScroll: true });
    refocus.current = false;
  });

  return (
    <select
      key={generation.current}
      ref={element}
      {...attributes}
      value={value}
      onChange={(event) => {
        picked.current = event.currentTarget.value;
        onChoose(event.currentTarget.value);
      }}
    >
      {children}
    </select>
  );
}
