import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { HymnDetail, TalkRecord } from '../src/api/types';
import { HymnViewer } from '../src/hymns/HymnViewer';
import { RelatedContent } from '../src/talks/RelatedContent';
import { installBridge } from './fakeBridge';
import { settle } from './settle';

afterEach(cleanup);

const hymn = (overrides: Partial<HymnDetail>): HymnDetail => ({
  id: 40,
  hymn_number: 2,
  title: 'The Spirit of God',
  author: null,
  composer: null,
  first_line: null,
  verses: [],
  ...overrides,
});

describe('HymnViewer', () => {
  it.each<[string, Partial<HymnDetail>, string | null]>([
    ['no credits line', {}, null],
    ['the composer alone', { composer: 'Anon.' }, 'Music: Anon.'],
    ['both, separated', { author: 'W. W. Phelps', composer: 'Anon.' }, 'Text: W. W. Phelps | Music: Anon.'],
  ])('shows %s', (_label, overrides, credits) => {
    render(<HymnViewer hymn={hymn(overrides)} onBack={() => undefined} />);
    expect(document.querySelector('.hymn-credits')?.textContent ?? null).toBe(credits);
  });

  it('keeps the order of verses and choruses, numbering only the verses', () => {
    render(
      <HymnViewer
        hymn={hymn({
          verses: [
            { verse_number: 1, verse_type: 'verse', text: 'First' },
            { verse_number: 1, verse_type: 'chorus', text: 'Hosanna' },
            { verse_number: 2, verse_type: 'Chorus', text: '<b>Second</b>' },
          ],
        })}
        onBack={() => undefined}
      />,
    );
    expect(document.querySelector('.hymn-title')!.textContent).toBe('2. The Spirit of God');
    expect(document.querySelector('.breadcrumb-current')!.textContent).toBe('#2 The Spirit of God');
    expect([...document.querySelectorAll('.hymn-verse')].map((el) => el.textContent)).toEqual([
      '1. First',
      'Chorus: Hosanna',
      '2. <b>Second</b>',
    ]);
  });
});

describe('RelatedContent', () => {
  const talk = (id: number, title: string, url: string | null): TalkRecord => ({
    id,
    title,
    speaker: 'A. Speaker',
    date: '2020-04-05',
    conference: 'April 2020',
    url,
    summary: null,
  });

  it('offers only http and https addresses as links, and opens them through the shell', async () => {
    const bridge = installBridge({
      get_related_talks: () => [
        talk(1, 'Script', 'javascript:alert(1)'),
        talk(2, 'Files', 'ftp://example.org/talk'),
        talk(3, 'Loud', 'HTTPS://example.org/talk'),
        talk(4, 'None', null),
      ],
      'plugin:shell|open': () => null,
    });
    render(<RelatedContent bookTitle="Alma" chapterNumber={32} />);
    await settle();

    expect(document.querySelector('.related-header')!.textContent).toBe('📖Related Talks (4)▼');
    expect([...document.querySelectorAll('.talk-link')].map((el) => el.textContent)).toEqual(['Loud']);
    expect(screen.getByText('Script').tagName).toBe('DIV');
    fireEvent.click(screen.getByText('Loud'));
    fireEvent.click(screen.getByText('Script'));
    expect(bridge.argsOf('plugin:shell|open')).toEqual([{ path: 'HTTPS://example.org/talk' }]);
  });

  it('shows nothing at all for a chapter that no talk cites, or when the talks cannot be read', async () => {
    installBridge({ get_related_talks: () => Promise.reject('no such table: talks') });
    const { container } = render(<RelatedContent bookTitle="Alma" chapterNumber={32} />);
    expect(container.textContent).toContain('Loading...');
    await settle();
    expect(container.innerHTML).toBe('');
  });
});
