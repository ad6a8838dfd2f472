import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import { textOf } from '../api/textOf';
import { showToast } from '../ui/toast';
import { ViewHeader } from '../ui/ViewHeader';
import { BrainIcon, OpenBookIcon } from '../icons/icons';
import {
  colorLabels,
  failedJourney,
  GENERATION_FAILED,
  journeyPrompt,
  journeyRecord,
  parseStoredJourney,
  summarizeStudy,
  type JourneyRecord,
} from './journeyRecord';
import { renderJourneyMarkdown } from './journeyMarkdown';
import { readAllPages } from './readAllPages';

interface Props {
  onClose: () => void;
  onNavigate: (bookTitle: string, chapter: number, verse?: number | null) => void;
}

const JOURNEY_KEY = 'journeyData';

/**
 * The user's study data turned into an AI-written study journey, kept in the
 * settings so that it shows again next time.
 */
export function MyJourney({ onClose, onNavigate }: Props) {
  const calls = useCommandCalls();
  const [record, setRecord] = useState<JourneyRecord | null>(null);
  const [generating, setGenerating] = useState(false);
  const [empty, setEmpty] = useState(false);

  useEffect(() => {
    calls.each(CommandClient.getSetting(JOURNEY_KEY)).then(
      (stored) => {
        const journey = parseStoredJourney(stored);
        if (journey) setRecord(journey);
      },
      // Without a stored journey the view starts from its introduction.
      () => undefined,
    );
  }, [calls]);

  const generate = async () => {
    setGenerating(true);
    try {
      const [highlights, notes] = await calls.each(
        Promise.all([readAllPages(CommandClient.getAllHighlights), readAllPages(CommandClient.getAllNotes)]),
      );
      if (highlights.length === 0 && notes.length === 0) {
        setEmpty(true);
        return;
      }
      const summary = summarizeStudy(highlights, notes);
      const answer = await calls.each(CommandClient.aiQuery(journeyPrompt(summary), summary.topBook));
      const journey = journeyRecord(summary, textOf(answer?.response));
      setRecord(journey);
      // A journey the settings refuse (too large, say) still shows until the view closes.
      CommandClient.setSetting(JOURNEY_KEY, JSON.stringify(journey)).catch(() => undefined);
    } catch (error) {
      console.error('Journey generation failed:', error);
      // A journey on screen is the user's own and stays; the failure is told beside it.
      if (record) showToast(GENERATION_FAILED, 'error');
      else setRecord(failedJourney());
    } finally {
      setGenerating(false);
    }
  };

  return (
    <div class="my-journey-layout">
      <div class="my-journey">
        <ViewHeader className="settings-header" title="My Journey" onClose={onClose} />

        {!record && !generating && !empty && (
          <div class="journey-intro">
            <p class="journey-intro-text">
              Your personal scripture study companion. Generate an AI-powered analysis of your highlights, notes, and
              reading patterns to receive personalized guidance for your study journey.
            </p>
            <button type="button" class="journey-generate-btn" onClick={() => void generate()}>
              <BrainIcon size={24} /> Generate My Journey
            </button>
          </div>
        )}

        {generating && (
          <div class="journey-empty" role="status">
            <BrainIcon size={36} />
            <p>Analyzing your study patterns...</p>
            <p class="journey-empty-note">This may take a moment while the AI reviews your highlights and notes.</p>
          </div>
        )}

        {empty && (
          <div class="journey-empty">
            <OpenBookIcon size={48} />
            <p>Start highlighting and taking notes to build your personal study journey.</p>
            <p class="journey-empty-note">
              As you study, your highlights and notes will reveal patterns and themes that guide your scripture
              exploration.
            </p>
          </div>
        )}

        {record && (
          <>
            <div class="journey-stats">
              <Stat value={record.highlightCount} label="Highlights" />
              <Stat value={record.noteCount} label="Notes" />
              <Stat value={record.bookCount} label="Books" />
            </div>
            <div class="journey-content">{renderJourneyMarkdown(record.response)}</div>
            <div class="journey-refresh">
              <button
                type="button"
                class="journey-generate-btn journey-generate-btn-small"
                disabled={generating}
                onClick={() => void generate()}
              >
                <BrainIcon size={16} /> {generating ? 'Regenerating...' : 'Refresh Journey'}
              </button>
              {record.generatedAt !== '' && <p class="journey-generated-at">Last generated: {record.generatedAt}</p>}
            </div>
          </>
        )}
      </div>
      {record && record.highlightCount > 0 && <JourneySidebar record={record} onNavigate={onNavigate} />}
    </div>
  );
}

function Stat({ value, label }: { value: number; label: string }) {
  return (
    <div class="journey-stat ornamental-card">
      <div class="journey-stat-number">{value}</div>
      <div class="journey-stat-label">{label}</div>
    </div>
  );
}

// A "Most Studied" entry: the book, optional blanks and its count in parentheses.
const bookEntry = /^(.*?)\s*\((\d+)\)$/;

/** The colour whose label is shown; gold for a label of no colour (an unknown colour shows its own name). */
function colorOfLabel(label: string): string {
  return Object.keys(colorLabels).find((color) => colorLabels[color] === label) ?? 'gold';
}

function JourneySidebar({ record, onNavigate }: { record: JourneyRecord; onNavigate: Props['onNavigate'] }) {
  return (
    <aside class="journey-sidebar">
      <h3>Study Overview</h3>
      {record.topBooks !== '' && (
        <section class="journey-sidebar-section">
          <h4>Most Studied</h4>
          <div class="journey-sidebar-list">
            {record.topBooks.split(', ').map((entry, index) => {
              const match = bookEntry.exec(entry);
              const book = match ? match[1] : entry;
              return (
                <button
                  key={index}
                  type="button"
                  class="journey-sidebar-item"
                  title={`Open ${book}`}
                  // The entries carry no chapter, so a book opens at its first.
                  onClick={() => onNavigate(book, 1)}
                >
                  {match ? (
                    <>
                      <span class="journey-sidebar-item-name">{match[1]}</span>
                      <span class="journey-sidebar-item-count">{match[2]}</span>
                    </>
                  ) : (
                    entry
                  )}
                </button>
              );
            })}
          </div>
        </section>
      )}
      {record.colorInsights !== '' && (
        <section class="journey-sidebar-section">
          <h4>Study Focus</h4>
          <div class="journey-sidebar-colors">
            {record.colorInsights.split(', ').map((entry, index) => {
              const [label, count] = entry.split(': ');
              return (
                <div key={index} class="journey-color-item">
                  <span class={`journey-color-dot color-${colorOfLabel(label)}`} />
                  <span class="journey-color-label">{label}</span>
                  <span class="journey-color-count">{count}</span>
                </div>
              );
            })}
          </div>
        </section>
      )}
      <section class="journey-sidebar-section">
        <h4>Quick Tip</h4>
        <p class="journey-tip">
          Try highlighting with different colors to track themes across books. Gold for doctrine, Rose for covenants,
          Sky for prophecy.
        </p>
      </section>
    </aside>
  );
}
