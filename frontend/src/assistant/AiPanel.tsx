import { useEffect, useRef, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { errorText } from '../api/errorText';
import { textOf } from '../api/textOf';
import { useCommandCalls } from '../api/useCommandCalls';
import { BrainIcon, CloseIcon } from '../icons/icons';
import { scrollMotion } from '../ui/motion';
import { AiEngineSetup } from './AiEngineSetup';
import { MODEL_ID, MODEL_NAME, probeAiEngine, type EngineStatusKind } from './engine';

interface Props {
  bookTitle: string | null;
  chapterNumber: number | null;
  onClose: () => void;
}

interface Message {
  role: 'user' | 'assistant';
  content: string;
}

export const NO_RESPONSE = '(No response from the AI engine. Please try again.)';
export const ENGINE_UNREACHABLE = 'Could not reach the AI engine. Make sure it is running.';

/** What a failed question shows after "Error: "; texts about the engine's connection get one plain sentence. */
export function questionErrorText(error: unknown): string {
  const text = errorText(error);
  const lower = text.toLowerCase();
  return lower.includes('ollama') || lower.includes('connect') ? ENGINE_UNREACHABLE : text;
}

/**
 * The Scripture Assistant: a chat with the local AI engine about the open
 * chapter, or the engine's set-up while it is not ready. The conversation
 * lives only while the panel is open.
 */
export function AiPanel({ bookTitle, chapterNumber, onClose }: Props) {
  const calls = useCommandCalls();
  const [status, setStatus] = useState<EngineStatusKind>('checking');
  const panel = useRef<HTMLElement>(null);

  useEffect(() => {
    // The panel follows the reader in the page; opening it brings the keyboard here.
    panel.current?.focus();
    void calls.each(probeAiEngine()).then((probed) => setStatus(probed.kind));
  }, [calls]);

  return (
    <aside
      class="ai-panel"
      ref={panel}
      tabIndex={-1}
      aria-label="Scripture Assistant"
      onKeyDown={(event) => {
        if (event.key === 'Escape') onClose();
      }}
    >
      <div class="ai-panel-header ornamental-card">
        <div class="ai-panel-title">
          <BrainIcon size={20} />
          <span>Scripture Assistant</span>
        </div>
        <button type="button" class="ai-close-btn" title="Close AI Assistant" aria-label="Close AI Assistant" onClick={onClose}>
          <CloseIcon size={18} />
        </button>
      </div>
      {status === 'ready' ? (
        <AiChat bookTitle={bookTitle} chapterNumber={chapterNumber} />
      ) : (
        <AiEngineSetup status={status} onReady={() => setStatus('ready')} />
      )}
    </aside>
  );
}

function AiChat({ bookTitle, chapterNumber }: Omit<Props, 'onClose'>) {
  const calls = useCommandCalls();
  const [messages, setMessages] = useState<Message[]>([]);
  const [input, setInput] = useState('');
  const [busy, setBusy] = useState(false);
  // Two sends in one turn of the page must not both pass the busy check.
  const pending = useRef(false);
  const end = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: scrollMotion() });
  }, [messages]);

  // The field is disabled while a question is pending, which drops the focus;
  // it comes back when the field can take the next question, unless the user
  // has gone elsewhere meanwhile.
  useEffect(() => {
    const focused = document.activeElement;
    const panel = field.current?.closest('.ai-panel');
    if (!busy && (focused === document.body || !focused || panel?.contains(focused))) field.current?.focus();
  }, [busy]);

  const append = (message: Message) => setMessages((current) => [...current, message]);

  const send = async (text: string) => {
    const question = text.trim();
    if (!question || pending.current) return;
    pending.current = true;
    append({ role: 'user', content: question });
    setInput('');
    setBusy(true);
    try {
      const answer = await calls.each(
        CommandClient.aiQuery(question, bookTitle ?? undefined, chapterNumber ?? undefined, MODEL_ID),
      );
      append({ role: 'assistant', content: textOf(answer?.response) || NO_RESPONSE });
    } catch (error) {
      append({ role: 'assistant', content: `Error: ${questionErrorText(error)}` });
    }
    pending.current = false;
    setBusy(false);
  };

  const hasChapter = !!bookTitle && chapterNumber !== null;

  return (
    <div class="ai-chat">
      {/* A log: each question, "Thinking", and each reply is read out as it comes. */}
      <div class="ai-messages" role="log" aria-live="polite">
        {messages.length === 0 && (
          <div class="ai-welcome">
            <BrainIcon size={32} />
            <p>Ask questions about the scriptures. I can explain passages, find connections, and help with study.</p>
            <p class="ai-welcome-note">Powered by local {MODEL_NAME}</p>
          </div>
        )}
        {messages.map((message, index) => (
          <div key={index} class={`ai-message ai-message-${message.role}`}>
            <div class="ai-message-content">{message.content}</div>
          </div>
        ))}
        {busy && (
          <div class="ai-message ai-message-assistant">
            <div class="ai-message-content ai-thinking">
              Thinking
              <span class="ai-thinking-dots">
                <span>.</span>
                <span>.</span>
                <span>.</span>
                <span>.</span>
              </span>
            </div>
          </div>
        )}
        <div ref={end} />
      </div>
      {hasChapter && (
        <div class="ai-quick-actions">
          <button
            type="button"
            disabled={busy}
            onClick={() => void send(`Explain the key themes and teachings in ${bookTitle} chapter ${chapterNumber}`)}
          >
            Explain this chapter
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={() => void send(`What other scriptures relate to the themes in ${bookTitle} ${chapterNumber}?`)}
          >
            Find related passages
          </button>
        </div>
      )}
      <form
        class="ai-input"
        onSubmit={(event) => {
          event.preventDefault();
          void send(input);
        }}
      >
        <input
          ref={field}
          type="text"
          placeholder="Ask about the scriptures..."
          aria-label="Ask about the scriptures"
          value={input}
          disabled={busy}
          onInput={(event) => setInput(event.currentTarget.value)}
        />
        <button type="submit" disabled={busy || !input.trim()}>
          Send
        </button>
      </form>
    </div>
  );
}
