import { renderHook } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { useCommandCalls, type CommandCalls } from '../src/api/useCommandCalls';
import { deferred } from './fakeBridge';
import { settle } from './settle';

type Outcome = { answer: string } | { error: unknown } | 'pending';

/** Follows what a wrapped call settles with, if anything. */
function follow(call: Promise<string>) {
  let outcome: Outcome = 'pending';
  call.then(
    (answer) => {
      outcome = { answer };
    },
    (error: unknown) => {
      outcome = { error };
    },
  );
  return () => outcome;
}

function mountCalls() {
  const hook = renderHook(() => useCommandCalls());
  return { calls: () => hook.result.current, hook };
}

describe('useCommandCalls', () => {
  it.each<[string, (calls: CommandCalls) => void]>([
    ['a newer call', (calls) => void calls.latest(new Promise<string>(() => undefined))],
    ['drop()', (calls) => calls.drop()],
  ])('ignores an answer or a rejection that arrives after %s', async (_label, supersede) => {
    const { calls } = mountCalls();
    const answered = deferred<string>();
    const rejected = deferred<string>();
    const answer = follow(calls().latest(answered.promise));
    supersede(calls());
    answered.resolve('old chapter');
    const failure = follow(calls().latest(rejected.promise));
    supersede(calls());
    rejected.reject('database is locked');
    await settle();
    expect(answer()).toBe('pending');
    expect(failure()).toBe('pending');
  });

  it('hands the latest call its answer or its rejection unchanged, also after older ones settled', async () => {
    const { calls } = mountCalls();
    const older = deferred<string>();
    const newer = deferred<string>();
    follow(calls().latest(older.promise));
    const answer = follow(calls().latest(newer.promise));
    older.resolve('Enos 1');
    newer.resolve('Jarom 1');
    await settle();
    expect(answer()).toEqual({ answer: 'Jarom 1' });

    const failure = follow(calls().latest(Promise.reject('Command get_hymn not found')));
    await settle();
    expect(failure()).toEqual({ error: 'Command get_hymn not found' });
  });

  it('ignores answers after the unmount and runs updates only while mounted', async () => {
    const { calls, hook } = mountCalls();
    const lane = calls();
    hook.rerender();
    expect(calls()).toBe(lane);

    const updates: string[] = [];
    lane.whileMounted(() => updates.push('mounted'));
    const pending = deferred<string>();
    const answer = follow(lane.latest(pending.promise));
    hook.unmount();
    pending.resolve('late');
    lane.whileMounted(() => updates.push('unmounted'));
    await settle();
    expect(answer()).toBe('pending');
    expect(updates).toEqual(['mounted']);
  });
});
