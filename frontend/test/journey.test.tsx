import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HighlightWithVerseRecord, NoteWithVerseRecord } from '../src/api/types';
import { ToastContainer } from '../src/ui/toast';
import { renderJourneyMarkdown } from '../src/journey/journeyMarkdown';
import { GENERATION_FAILED, parseStoredJourney, type JourneyRecord } from '../src/journey/journeyRecord';
import { MyJourney } from '../src/journey/MyJourney';
import { deferred, installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

const markdown = (text: string) => {
  const { container } = render(<div>{renderJourneyMarkdown(text)}</div>);
  return container.firstElementChild!.innerHTML;
};

describe('renderJourneyMarkdown', () => {
  afterEach(cleanup);

  it.each([
    ['headings of three levels', '# One\n## Two\n### Three', '<h3 class="journey-md-h3">One</h3><h3 class="journey-md-h3">Two</h3><h4 class="journey-md-h4">Three</h4>'],
    ['four hashes as a paragraph', '#### Four', '<p class="journey-md-p">#### Four</p>'],
    ['a hash without a blank as a paragraph', '##Tight', '<p class="journey-md-p">##Tight</p>'],
    ['paragraphs keeping their leading blanks, trailing ones cut', '  Indented  \nNext', '<p class="journey-md-p">  Indented</p><p class="journey-md-p">Next</p>'],
    ['a list of dash, star and indented items', '- one\n* two\n   - three', '<ul class="journey-md-list"><li>one</li><li>two</li><li>three</li></ul>'],
    ['a list ended by a blank line', '- a\n\n- b', '<ul class="journey-md-list"><li>a</li></ul><ul class="journey-md-list"><li>b</li></ul>'],
    ['a list ended by a heading and a paragraph', '- a\n## H\n- b\nText', '<ul class="journey-md-list"><li>a</li></ul><h3 class="journey-md-h3">H</h3><ul class="journey-md-list"><li>b</li></ul><p class="journey-md-p">Text</p>'],
    ['a numbered item as a paragraph', '1. Read Alma 32', '<p class="journey-md-p">1. Read Alma 32</p>'],
    ['bold inside a sentence', 'Read **Alma 32** and **Ether 12** today', '<p class="journey-md-p">Read <strong>Alma 32</strong> and <strong>Ether 12</strong> today</p>'],
    ['bold that holds a star left as it is mid-sentence', 'Read **a*b** now', '<p class="journey-md-p">Read **a*b** now</p>'],
    ['a whole line in stars bold, its single star included', '**a*b**', '<p class="journey-md-p"><strong>a*b</strong></p>'],
    ['bold in headings and items', '## **Faith** first\n- see **Hebrews 11**', '<h3 class="journey-md-h3"><strong>Faith</strong> first</h3><ul class="journey-md-list"><li>see <strong>Hebrews 11</strong></li></ul>'],
    ['lone star pairs and italics as text', '**** and *soft* and `code`', '<p class="journey-md-p">**** and *soft* and `code`</p>'],
    [
      'markup as literal text',
      '## <img src=x onerror=alert(1)>\n<b>bold</b> [link](javascript:alert(1))',
      '<h3 class="journey-md-h3">&lt;img src=x onerror=alert(1)&gt;</h3><p class="journey-md-p">&lt;b&gt;bold&lt;/b&gt; [link](javascript:alert(1))</p>',
    ],
  ])('renders %s', (_case, text, html) => {
    expect(markdown(text)).toBe(html);
  });

  it('adds no element for markup in the text', () => {
    render(<div class="probe">{renderJourneyMarkdown('<img src=x onerror=alert(1)>\n- <script>x</script>')}</div>);
    expect(document.querySelector('.probe img, .probe script')).toBeNull();
  });
});

const stored: JourneyRecord = {
  response: '## Your Study Summary\nYou love **Alma**.',
  highlightCount: 3,
  noteCount: 1,
  bookCount: 2,
  topBooks: 'Alma (3), Ether (1)',
  colorInsights: 'Prophecy: 2, crimson: 1',
  generatedAt: '3/1/2026',
};

describe('parseStoredJourney', () => {
  it.each<[string, unknown]>([
    ['no setting', null],
    ['an empty text', ''],
    ['text that is not JSON', '{"response": "cut off'],
    ['a JSON list', '[1, 2]'],
    ['JSON null', 'null'],
    ['a JSON text', '"hello"'],
    ['a record with a count that is text', JSON.stringify({ ...stored, highlightCount: '3' })],
    ['a record without a response', JSON.stringify({ ...stored, response: undefined })],
    ['a record whose response is an object', JSON.stringify({ ...stored, response: { html: '<b>' } })],
  ])('ignores %s', (_case, value) => {
    expect(parseStoredJourney(value)).toBeNull();
  });

  it('reads a stored journey', () => {
    expect(parseStoredJourney(JSON.stringify(stored))).toEqual(stored);
  });
});

const highlight = (book: string, color: string, highlighted: string | null = null, reference: string | null = null): HighlightWithVerseRecord => ({
  id: 1,
  verse_id: 1,
  color,
  created_at: 1,
  start_offset: null,
  end_offset: null,
  highlighted_text: highlighted,
  text: 'verse',
  reference,
  book_title: book,
  volume_title: 'Book of Mormon',
  chapter_number: 1,
  verse_number: 1,
});

const note = (book: string, text: string, reference: string | null = null): NoteWithVerseRecord => ({
  id: 1,
  verse_id: 1,
  text,
  created_at: 1,
  updated_at: 1,
  verse_text: 'verse',
  reference,
  book_title: book,
  volume_title: 'Book of Mormon',
  chapter_number: 1,
  verse_number: 1,
});

/** A paged list as the program serves it: at most 200 rows from the offset on. */
const paged = <T,>(rows: T[]): CommandHandler => ({ offset }) => rows.slice(Number(offset ?? 0), Number(offset ?? 0) + 200);

let bridge: FakeBridge;
const onNavigate = vi.fn();

async function openJourney(commands: Record<string, CommandHandler>) {
  bridge = installBridge({
    get_setting: () => null,
    set_setting: ({ key, value }) => ({ key, value }),
    get_all_highlights: paged([]),
    get_all_notes: paged([]),
    ...commands,
  });
  render(<MyJourney onClose={() => undefined} onNavigate={onNavigate} />);
  await settle();
}

const generate = async (label = 'Generate My Journey') => {
  fireEvent.click(screen.getByText(label));
  await settle();
};

const stats = () => [...document.querySelectorAll('.journey-stat')].map((card) => card.textContent);

describe('MyJourney', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each<[string, CommandHandler]>([
    ['damaged', () => '{"response": "cut'],
    ['of another shape', () => JSON.stringify({ response: 5 })],
    ['unreadable', () => Promise.reject('database is locked')],
  ])('starts fresh when the stored journey is %s', async (_case, getSetting) => {
    await openJourney({ get_setting: getSetting });
    expect(screen.getByText('Generate My Journey')).toBeTruthy();
    expect(document.querySelector('.journey-stats')).toBeNull();
  });

  it('shows the stored journey with its statistics and sidebar', async () => {
    await openJourney({ get_setting: ({ key }) => (key === 'journeyData' ? JSON.stringify(stored) : null) });
    expect(stats()).toEqual(['3Highlights', '1Notes', '2Books']);
    expect(document.querySelector('.journey-content')!.innerHTML).toBe(
      '<h3 class="journey-md-h3">Your Study Summary</h3><p class="journey-md-p">You love <strong>Alma</strong>.</p>',
    );
    expect(screen.getByText('Last generated: 3/1/2026')).toBeTruthy();
    expect([...document.querySelectorAll('.journey-sidebar-item')].map((item) => item.textContent)).toEqual(['Alma3', 'Ether1']);
    expect([...document.querySelectorAll('.journey-color-dot')].map((dot) => dot.className)).toEqual([
      'journey-color-dot color-sky',
      'journey-color-dot color-gold',
    ]);
    expect([...document.querySelectorAll('.journey-color-item')].map((item) => item.textContent)).toEqual(['Prophecy2', 'crimson1']);
    fireEvent.click(screen.getByText('Ether'));
    expect(onNavigate).toHaveBeenCalledWith('Ether', 1);
  });

  it('counts, asks and stores a journey from the study data', async () => {
    const highlights = [
      highlight('Ether', 'sky', 'faith', 'Ether 12:6'),
      highlight('Alma', 'gold'),
      highlight('Alma', 'crimson', 'hope'),
      highlight('Ether', 'gold'),
    ];
    const notes = [note('Moroni', 'Ask God', 'Moroni 10:4'), note('Moroni', 'Again', '')];
    await openJourney({
      get_all_highlights: paged(highlights),
      get_all_notes: paged(notes),
      ai_query: () => ({ response: '## Your Study Summary\nWell done.', model: 'mistral:7b', context_verses_used: 0 }),
    });
    await generate();

    // Ties keep the order first met: Ether before Alma before Moroni.
    expect(bridge.argsOf('ai_query')).toEqual([
      {
        contextBook: 'Ether',
        prompt:
          "You are a personal scripture study guide. Based on this person's study patterns, provide a warm, insightful assessment in these sections:\n\n" +
          '## Your Study Summary\nA brief, encouraging summary of their study journey. Mention specific books and themes.\n\n' +
          "## Themes You're Exploring\n3-5 themes they seem drawn to based on their highlights and notes.\n\n" +
          "## Spiritual Growth Assessment\nWhere they are in their study journey — what areas they're strong in, what they might explore next.\n\n" +
          '## Recommended Reading Path\n5 specific scripture references to read next with brief explanations. Format as "Book Chapter:Verse".\n\n' +
          '## Weekly Study Goal\nA gentle, achievable suggestion for the coming week.\n\n' +
          'Study Data:\n- Highlights: 4, Notes: 2\n' +
          '- Most studied: Ether (2), Alma (2), Moroni (2)\n' +
          '- Focus areas: Key Doctrine: 2, Prophecy: 1, crimson: 1\n' +
          '\nSample notes:\n[Moroni 10:4]: Ask God\n[Moroni]: Again' +
          '\n' +
          '\nSample highlights:\n[Ether 12:6]: faith\n[Alma]: hope' +
          '\n\nBe encouraging, specific, and reverent.',
      },
    ]);
    expect(stats()).toEqual(['4Highlights', '2Notes', '3Books']);
    const [saved] = bridge.argsOf('set_setting');
    expect(saved.key).toBe('journeyData');
    expect(Object.keys(JSON.parse(saved.value as string))).toEqual([
      'response',
      'highlightCount',
      'noteCount',
      'bookCount',
      'topBooks',
      'colorInsights',
      'generatedAt',
    ]);
    expect(parseStoredJourney(saved.value)).toMatchObject({ response: '## Your Study Summary\nWell done.', topBooks: 'Ether (2), Alma (2), Moroni (2)' });
    expect(screen.getByText('Refresh Journey')).toBeTruthy();
  });

  it('counts every highlight, not only the most recent page', async () => {
    const highlights = Array.from({ length: 450 }, (_, i) => highlight(i < 300 ? 'Alma' : 'Ether', 'gold'));
    await openJourney({ get_all_highlights: paged(highlights), ai_query: () => ({ response: 'ok' }) });
    await generate();
    expect(bridge.argsOf('get_all_highlights').map((args) => args.offset)).toEqual([0, 200, 400, 450]);
    expect(stats()[0]).toBe('450Highlights');
    expect(bridge.argsOf('ai_query')[0].prompt).toContain('- Highlights: 450, Notes: 0\n- Most studied: Alma (300), Ether (150)\n');
  });

  it('shows the empty state and asks nothing without study data', async () => {
    await openJourney({ ai_query: () => ({ response: 'x' }) });
    await generate();
    expect(screen.getByText('Start highlighting and taking notes to build your personal study journey.')).toBeTruthy();
    expect(screen.queryByText('Analyzing your study patterns...')).toBeNull();
    expect(document.querySelectorAll('.journey-empty')).toHaveLength(1);
    expect(bridge.argsOf('ai_query')).toEqual([]);
    expect(bridge.argsOf('set_setting')).toEqual([]);
  });

  it('hides the sidebar for notes only and leaves the focus areas empty', async () => {
    await openJourney({ get_all_notes: paged([note('Alma', 'n')]), ai_query: () => ({ response: 'x' }) });
    await generate();
    expect(bridge.argsOf('ai_query')[0].prompt).toContain('- Focus areas: \n\nSample notes:\n[Alma]: n\n\n\nBe encouraging');
    expect(document.querySelector('.journey-sidebar')).toBeNull();
  });

  it.each<[string, Record<string, CommandHandler>]>([
    ['the AI engine fails', { ai_query: () => Promise.reject('Ollama request failed. Is the AI engine running?') }],
    ['a list fails', { get_all_notes: () => Promise.reject('database is locked') }],
  ])('shows the fallback journey, unstored, when %s', async (_case, commands) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await openJourney({ get_all_highlights: paged([highlight('Alma', 'gold')]), ...commands });
    await generate();
    expect(screen.getByText(GENERATION_FAILED)).toBeTruthy();
    expect(stats()).toEqual(['0Highlights', '0Notes', '0Books']);
    expect(bridge.argsOf('set_setting')).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Journey generation failed:', expect.anything());
  });

  it('keeps the journey shown when a refresh fails, and says so in a toast', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await openJourney({
      get_setting: () => JSON.stringify(stored),
      get_all_highlights: paged([highlight('Alma', 'gold')]),
      ai_query: () => Promise.reject('Ollama request failed. Is the AI engine running?'),
    });
    render(<ToastContainer />);
    await generate('Refresh Journey');
    expect(stats()).toEqual(['3Highlights', '1Notes', '2Books']);
    expect(document.querySelector('.journey-content')!.textContent).toBe('Your Study SummaryYou love Alma.');
    expect(screen.queryByText('Analyzing your study patterns...')).toBeNull();
    expect(screen.getByText('Refresh Journey')).toBeTruthy();
    // Told to a screen reader too: the toast lands in a polite live region.
    expect([...document.querySelectorAll('[role="status"][aria-live="polite"] > .toast')].map((toast) => toast.textContent)).toEqual([
      GENERATION_FAILED,
    ]);
    expect(bridge.argsOf('set_setting')).toEqual([]);
  });

  it.each<[string, unknown]>([
    ['a response that is not text', { response: ['<b>'] }],
    ['no answer object', null],
  ])('treats %s as an empty journey text', async (_case, answer) => {
    await openJourney({ get_all_highlights: paged([highlight('Alma', 'gold')]), ai_query: () => answer });
    await generate();
    expect(document.querySelector('.journey-content')!.innerHTML).toBe('');
    expect(parseStoredJourney(bridge.argsOf('set_setting')[0].value)).toMatchObject({ response: '', highlightCount: 1 });
  });

  it('keeps showing a journey the settings refuse to store', async () => {
    await openJourney({
      get_all_highlights: paged([highlight('Alma', 'gold')]),
      ai_query: () => ({ response: 'Kept' }),
      set_setting: () => Promise.reject('Setting value too large'),
    });
    await generate();
    expect(screen.getByText('Kept')).toBeTruthy();
  });

  it('shows the generating block above the old journey while refreshing', async () => {
    const answer = deferred<unknown>();
    await openJourney({
      get_setting: () => JSON.stringify(stored),
      get_all_highlights: paged([highlight('Alma', 'gold')]),
      ai_query: () => answer.promise,
    });
    await generate('Refresh Journey');
    expect(screen.getByText('Analyzing your study patterns...')).toBeTruthy();
    expect(screen.getByText<HTMLButtonElement>('Regenerating...').closest('button')!.disabled).toBe(true);
    expect(stats()).toEqual(['3Highlights', '1Notes', '2Books']);
    answer.resolve({ response: 'New' });
    await settle();
    expect(screen.queryByText('Analyzing your study patterns...')).toBeNull();
    expect(stats()).toEqual(['1Highlights', '0Notes', '1Books']);
  });
});
