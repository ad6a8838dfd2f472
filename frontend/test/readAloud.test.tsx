import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { VerseRecord, VoiceRecord } from '../src/api/types';
import { ToastContainer } from '../src/ui/toast';
import { ReadAloud, type ReadAloudProps } from '../src/readaloud/ReadAloud';
import { VerseDisplay } from '../src/reader/VerseDisplay';
import { installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { advance } from './settle';

const verse = (id: number, n: number, text: string): VerseRecord => ({
  id,
  verse_number: n,
  text,
  reference: `Alma 32:${n}`,
  book_title: 'Alma',
  volume_title: 'Book of Mormon',
  chapter_number: 32,
});

const chapter = [verse(101, 1, 'First verse'), verse(102, 2, 'Second verse'), verse(103, 3, 'Third verse')];

const voice = (voice_id: string, name: string, description: string): VoiceRecord => ({
  voice_id,
  name,
  description,
  engine: 'say',
  language: 'en',
  locale: 'say',
});

let bridge: FakeBridge;
/** What `is_reading` answers; null makes it fail. */
let reading: { playing: boolean; paused: boolean } | null;

/** Runs the timers due within `ms` and everything their answers set off. */
function install(handlers: Record<string, CommandHandler> = {}) {
  reading = { playing: false, paused: false };
  bridge = installBridge({
    list_voices: () => [],
    get_setting: () => null,
    set_setting: ({ key, value }) => ({ key, value }),
    prefetch_audio: () => null,
    is_prefetch_ready: () => false,
    read_aloud_verses: () => {
      reading = { playing: true, paused: false };
      return null;
    },
    is_reading: () => {
      if (reading === null) throw 'no answer';
      return reading;
    },
    skip_verse: () => null,
    pause_reading: () => {
      reading = { playing: false, paused: true };
      return null;
    },
    resume_reading: () => {
      reading = { playing: true, paused: false };
      return null;
    },
    stop_reading: () => {
      reading = { playing: false, paused: false };
      return null;
    },
    get_highlights_for_chapter: () => [],
    get_notes_for_chapter: () => [],
    get_related_talks: () => [],
    ...handlers,
  });
}

async function mount(handlers: Record<string, CommandHandler> = {}, props: Partial<ReadAloudProps> = {}) {
  install(handlers);
  const view = render(
    <>
      <ReadAloud verses={chapter} bookTitle="Alma" chapterNumber={32} {...props} />
      <ToastContainer />
    </>,
  );
  await advance();
  return view;
}

const button = (title: string) => document.querySelector<HTMLButtonElement>(`button[title="${title}"]`);
const status = () => document.querySelector('.tts-player-verse')?.textContent ?? null;
const barOpen = () => document.querySelector('.tts-player') !== null;
const commands = (name: string) => bridge.calls.filter((call) => call.cmd === name).length;

async function click(title: string) {
  fireEvent.click(button(title)!);
  await advance();
}

async function startReading() {
  fireEvent.click(document.querySelector('.read-aloud-btn')!);
  await advance();
  expect(status()).toBe('Playing');
}

const versePlaying = async (index: number, total = chapter.length) => {
  bridge.emit('tts-verse-playing', { totalVerses: total, verseId: chapter[index].id, verseIndex: index });
  await advance();
};

beforeEach(() => vi.useFakeTimers());
afterEach(async () => {
  cleanup();
  // Effects still waiting for a frame run now, against this test's bridge.
  await act(async () => {
    await vi.runOnlyPendingTimersAsync();
  });
  vi.useRealTimers();
});

describe('starting a reading', () => {
  it('shows "Preparing audio..." until the program answers, then "Playing", sending the verses, rate and voice', async () => {
    let answer!: () => void;
    await mount({
      read_aloud_verses: () =>
        new Promise((resolve) => {
          answer = () => resolve(null);
        }),
    });
    fireEvent.click(document.querySelector('.read-aloud-btn')!);
    await advance();
    expect(status()).toBe('Preparing audio...');
    expect(document.querySelector('.read-aloud-controls')).toBeNull();
    expect(document.querySelector('.tts-player-title')?.textContent).toBe('Alma 32');
    expect(document.querySelector('span.tts-player-main')).not.toBeNull();
    expect(button('Previous verse')!.disabled).toBe(true);
    expect(button('Next verse')!.disabled).toBe(true);

    reading = { playing: true, paused: false };
    answer();
    await advance();
    expect(status()).toBe('Playing');
    expect(bridge.argsOf('read_aloud_verses')).toEqual([
      {
        verses: [
          { id: 101, text: 'First verse' },
          { id: 102, text: 'Second verse' },
          { id: 103, text: 'Third verse' },
        ],
        rate: 175,
        voice: 'en_US-lessac-high',
      },
    ]);
  });

  it.each([
    ['unset', null, 175],
    ['with a plus sign and a leading zero', '+0175', 175],
    ['as a plain number', '250', 250],
    ['with a unit', '250wpm', 175],
    ['as a decimal', '175.5', 175],
    ['below the slider', '20', 175],
    ['above the slider', '9999', 175],
  ])('sends the stored speed %s (%s) as %s', async (_, stored, rate) => {
    await mount({ get_setting: ({ key }) => (key === 'ttsRate' ? stored : null) });
    await startReading();
    expect(bridge.argsOf('read_aloud_verses')[0].rate).toBe(rate);
  });

  it('closes the bar and tells the user in a toast when the reading cannot start', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await mount({
      read_aloud_verses: () => {
        throw 'poisoned lock: another task failed inside';
      },
    });
    fireEvent.click(document.querySelector('.read-aloud-btn')!);
    await advance();
    expect(barOpen()).toBe(false);
    expect(document.querySelector('.read-aloud-controls')).not.toBeNull();
    expect([...document.querySelectorAll('.toast-error')].map((toast) => toast.textContent)).toEqual([
      'Read aloud could not start: poisoned lock: another task failed inside',
    ]);
    expect(consoleError).toHaveBeenCalledWith('ReadAloud failed:', 'poisoned lock: another task failed inside');
  });
});

describe('the player bar', () => {
  it('keeps both skip buttons disabled until the first verse event, then bounds them by the reading', async () => {
    await mount();
    await startReading();
    expect(button('Previous verse')!.disabled).toBe(true);
    expect(button('Next verse')!.disabled).toBe(true);

    await versePlaying(0);
    expect(button('Previous verse')!.disabled).toBe(true);
    expect(button('Next verse')!.disabled).toBe(false);
    await click('Next verse');
    await versePlaying(2);
    expect(button('Next verse')!.disabled).toBe(true);
    await click('Previous verse');
    expect(bridge.argsOf('skip_verse')).toEqual([{ index: 1 }, { index: 1 }]);

    // The final event of a reading moves nothing.
    bridge.emit('tts-verse-playing', { verseId: null });
    await advance();
    expect(button('Next verse')!.disabled).toBe(true);

    // A new reading starts with nothing to skip from.
    await click('Close');
    await startReading();
    expect(button('Previous verse')!.disabled).toBe(true);
    expect(button('Next verse')!.disabled).toBe(true);
  });

  it('pauses and resumes, showing what the program reports', async () => {
    await mount();
    await startReading();
    await click('Pause');
    expect(status()).toBe('Paused');
    expect(button('Resume')).not.toBeNull();
    await click('Resume');
    expect(status()).toBe('Playing');
    expect(button('Pause')).not.toBeNull();
  });

  it.each([
    ['Pause', 'pause_reading', { playing: true, paused: false }, 'Playing'],
    ['Resume', 'resume_reading', { playing: false, paused: true }, 'Paused'],
    ['Next verse', 'skip_verse', { playing: false, paused: true }, 'Paused'],
    ['Previous verse', 'skip_verse', { playing: false, paused: true }, 'Paused'],
  ])('after a failed "%s" it shows the state the program reports', async (title, command, state, shown) => {
    await mount({
      [command]: () => {
        throw 'poisoned lock: another task failed inside';
      },
    });
    await startReading();
    await versePlaying(1);
    if (title === 'Resume' || state.paused) {
      reading = { playing: false, paused: true };
      await click('Pause');
    }
    reading = state;
    await click(title);
    expect(status()).toBe(shown);
  });

  it('shows "Ready" when the program cannot say whether it reads, and closes when the reading is over', async () => {
    await mount();
    await startReading();
    await versePlaying(0);
    reading = null;
    await click('Next verse');
    expect(status()).toBe('Ready');
    expect(button('Play')).not.toBeNull();

    reading = { playing: false, paused: false };
    await click('Next verse');
    expect(barOpen()).toBe(false);
  });

  it('closes by itself when the poll finds the reading over', async () => {
    await mount();
    await startReading();
    await advance(1000);
    expect(status()).toBe('Playing');
    reading = { playing: false, paused: false };
    await advance(1000);
    expect(barOpen()).toBe(false);
    const asked = commands('is_reading');
    await advance(5000);
    expect(commands('is_reading')).toBe(asked);
  });

  it('keeps the bar open on "Ready" and stops polling when the poll fails', async () => {
    await mount();
    await startReading();
    reading = null;
    await advance(1000);
    expect(status()).toBe('Ready');
    const asked = commands('is_reading');
    await advance(5000);
    expect(commands('is_reading')).toBe(asked);
  });

  it('closes with Close: the poll ends, the reading is stopped and the focus goes back to the play button', async () => {
    await mount();
    await startReading();
    expect(document.activeElement).toBe(button('Pause'));
    const stops = commands('stop_reading');
    await click('Close');
    expect(barOpen()).toBe(false);
    expect(document.activeElement).toBe(document.querySelector('.read-aloud-btn'));
    expect(commands('stop_reading')).toBe(stops + 1);
    const asked = commands('is_reading');
    await advance(3000);
    expect(commands('is_reading')).toBe(asked);
  });

  it('holds the focus in the bar while preparing and leaves it where the user put it meanwhile', async () => {
    let answer!: () => void;
    await mount({ read_aloud_verses: () => new Promise((resolve) => (answer = () => resolve(null))) });
    fireEvent.click(document.querySelector('.read-aloud-btn')!);
    await advance();
    expect(document.activeElement).toBe(document.querySelector('.tts-player'));
    button('Close')!.focus();
    answer();
    await advance();
    expect(status()).toBe('Playing');
    expect(document.activeElement).toBe(button('Close'));
  });

  it('lets a start answered after Close leave the bar closed', async () => {
    let answer!: () => void;
    await mount({ read_aloud_verses: () => new Promise((resolve) => (answer = () => resolve(null))) });
    fireEvent.click(document.querySelector('.read-aloud-btn')!);
    await advance();
    await click('Close');
    answer();
    await advance(3000);
    expect(barOpen()).toBe(false);
    expect(commands('is_reading')).toBe(0);
  });
});

describe('chapter changes', () => {
  it('stops the reading and closes the bar when the chapter changes, and stops again on unmount', async () => {
    const view = await mount();
    expect(commands('stop_reading')).toBe(1);
    await startReading();
    view.rerender(
      <>
        <ReadAloud verses={chapter} bookTitle="Alma" chapterNumber={33} />
        <ToastContainer />
      </>,
    );
    await advance();
    expect(commands('stop_reading')).toBe(2);
    expect(barOpen()).toBe(false);
    expect(bridge.argsOf('prefetch_audio')).toHaveLength(2);
    const asked = commands('is_reading');
    await advance(3000);
    expect(commands('is_reading')).toBe(asked);

    act(() => view.unmount());
    await advance();
    expect(commands('stop_reading')).toBe(3);
  });

  it('stops the reading when the reader opens another chapter', async () => {
    install();
    const reader = (n: number) => <VerseDisplay verses={chapter} bookTitle="Alma" chapterNumber={n} />;
    const view = render(reader(32));
    await advance();
    await startReading();
    const stops = commands('stop_reading');
    view.rerender(reader(33));
    await advance();
    expect(commands('stop_reading')).toBeGreaterThan(stops);
    expect(barOpen()).toBe(false);
    expect(reading).toEqual({ playing: false, paused: false });
  });
});

describe('voices', () => {
  it('asks again every 3 seconds, 21 times in all, while the list stays empty', async () => {
    await mount();
    expect(commands('list_voices')).toBe(1);
    await advance(2999);
    expect(commands('list_voices')).toBe(1);
    await advance(1);
    expect(commands('list_voices')).toBe(2);
    await advance(3000 * 30);
    expect(commands('list_voices')).toBe(21);
    expect(document.querySelector('.voice-select')).toBeNull();
  });

  it('shows the list once it comes, as text, with the stored voice chosen', async () => {
    let attempt = 0;
    await mount({
      list_voices: () => {
        attempt += 1;
        if (attempt === 1) throw 'server starting';
        return [voice('Samantha', 'Samantha', '<b>American</b> English'), voice('', 'Alex', '')];
      },
      get_setting: ({ key }) => (key === 'ttsVoice' ? 'Alex' : null),
    });
    expect(document.querySelector('.voice-select')).toBeNull();
    await advance(3000);
    const select = document.querySelector<HTMLSelectElement>('.voice-select')!;
    expect([...select.options].map((option) => [option.value, option.textContent])).toEqual([
      ['Samantha', '<b>American</b> English'],
      ['Alex', 'Alex'],
    ]);
    expect(select.querySelector('b')).toBeNull();
    expect(select.value).toBe('Alex');
    await advance(3000 * 5);
    expect(attempt).toBe(2);
  });

  it.each([
    ['the default voice', null, 'en_US-lessac-high', 'Default voice'],
    ['a stored voice that is gone', 'Victoria', 'Victoria', 'Victoria'],
  ])('shows %s when it is not listed, and still sends it', async (_, stored, value, label) => {
    await mount({
      list_voices: () => [voice('Samantha', 'Samantha', 'American')],
      get_setting: ({ key }) => (key === 'ttsVoice' ? stored : null),
    });
    const select = document.querySelector<HTMLSelectElement>('.voice-select')!;
    expect([...select.options].map((option) => [option.value, option.textContent])).toEqual([
      [value, label],
      ['Samantha', 'American'],
    ]);
    expect(select.value).toBe(value);
    await startReading();
    expect(bridge.argsOf('read_aloud_verses')[0].voice).toBe(value);
  });

  it('stores a chosen voice and prepares the chapter with it', async () => {
    await mount({ list_voices: () => [voice('Samantha', 'Samantha', 'American'), voice('Daniel', 'Daniel', 'British')] });
    fireEvent.change(document.querySelector('.voice-select')!, { target: { value: 'Daniel' } });
    await advance();
    expect(bridge.argsOf('set_setting')).toEqual([{ key: 'ttsVoice', value: 'Daniel' }]);
    expect(bridge.argsOf('prefetch_audio').at(-1)).toEqual({
      text: 'First verse. Second verse. Third verse',
      voice: 'Daniel',
    });
    await startReading();
    expect(bridge.argsOf('read_aloud_verses')[0].voice).toBe('Daniel');
  });
});

describe('prefetch', () => {
  it('prepares the chapter and shows the ready dot once its audio is there', async () => {
    let ready = false;
    await mount({ is_prefetch_ready: () => ready });
    expect(bridge.argsOf('prefetch_audio')).toEqual([
      { text: 'First verse. Second verse. Third verse', voice: 'en_US-lessac-high' },
    ]);
    const play = () => document.querySelector<HTMLButtonElement>('.read-aloud-btn')!;
    await advance(1000);
    expect(commands('is_prefetch_ready')).toBe(2);
    expect(play().title).toBe('Play (will prepare first)');
    expect(document.querySelector('.read-aloud-ready-dot')).toBeNull();
    ready = true;
    await advance(500);
    expect(play().title).toBe('Play (ready)');
    expect(document.querySelector('.read-aloud-ready-dot')?.textContent).toBe('●');
    await advance(5000);
    expect(commands('is_prefetch_ready')).toBe(3);
  });

  it('disables play without verses and prepares nothing', async () => {
    await mount({}, { verses: [] });
    expect(document.querySelector<HTMLButtonElement>('.read-aloud-btn')!.disabled).toBe(true);
    await advance(2000);
    expect(commands('prefetch_audio')).toBe(0);
    expect(commands('is_prefetch_ready')).toBe(0);
  });
});
