import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import type { TalkRecord } from '../api/types';
import { isWebAddress } from './webAddress';

interface Props {
  bookTitle: string;
  chapterNumber: number;
}

// The reader opens afresh for each chapter, so a collapsed list is
// remembered here to stay collapsed while the user reads on.
let expandedSetting = true;

function openTalk(url: string) {
  if (!isWebAddress(url)) return;
  CommandClient.openUrl(url).catch(() => undefined);
}

function TalkCard({ talk }: { talk: TalkRecord }) {
  return (
    <div class="related-talk ornamental-card">
      <div class="talk-title">
        {isWebAddress(talk.url) ? (
          <button type="button" class="talk-link" onClick={() => openTalk(talk.url!)}>
            {talk.title}
          </button>
        ) : (
          talk.title
        )}
      </div>
      <div class="talk-meta">
        <span class="talk-speaker">{talk.speaker}</span>
        {talk.conference && <span class="talk-conference"> — {talk.conference}</span>}
      </div>
      {talk.summary && <div class="talk-summary">{talk.summary}</div>}
    </div>
  );
}

/** The conference talks that cite the chapter; nothing at all when none does. */
export function RelatedContent({ bookTitle, chapterNumber }: Props) {
  const [talks, setTalks] = useState<TalkRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const [expanded, setExpanded] = useState(expandedSetting);
  const calls = useCommandCalls();

  useEffect(() => {
    setLoading(true);
    calls
      .latest(CommandClient.getRelatedTalks(bookTitle, chapterNumber).catch((): TalkRecord[] => []))
      .then((rows) => {
        setTalks(rows);
        setLoading(false);
      });
  }, [calls, bookTitle, chapterNumber]);

  if (!loading && talks.length === 0) return null;

  const toggle = () => {
    expandedSetting = !expanded;
    setExpanded(expandedSetting);
  };

  return (
    <section class="related-content">
      <button type="button" class="related-header" onClick={toggle}>
        <span class="related-icon">📖</span>
        {loading ? 'Related Talks' : `Related Talks (${talks.length})`}
        <span class="related-toggle">{expanded ? '▼' : '▶'}</span>
      </button>
      {expanded &&
        (loading ? (
          <div class="related-loading">Loading...</div>
        ) : (
          <div class="related-list">
            {talks.map((talk) => (
              <TalkCard key={talk.id} talk={talk} />
            ))}
          </div>
        ))}
    </section>
  );
}
