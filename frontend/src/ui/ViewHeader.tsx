import { CloseIcon } from '../icons/icons';

interface Props {
  className: string;
  title: string;
  onClose: () => void;
}

/** The heading row of a view that takes the whole body, with the button back to the book list. */
export function ViewHeader({ className, title, onClose }: Props) {
  return (
    <div class={className}>
      <h2>{title}</h2>
      <button type="button" class="close-btn" title="Close" aria-label="Close" onClick={onClose}>
        <CloseIcon size={20} />
      </button>
    </div>
  );
}
