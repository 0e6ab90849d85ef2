import { describe, expect, it } from "vitest";
import { whenPageQuiet, type QuietClock } from "./when-page-quiet";

/**
 * A page whose main thread is busy in the given stretches [from, to): a timer due inside one runs at its end.
 * Returns the time at which `whenPageQuiet` resolved.
 */
async function resolvedAt(busy: [number, number][], options = { quietMs: 1_000, tickMs: 50, slackMs: 25, maxWaitMs: 15_000 }) {
  let time = 0;
  const timers: { due: number; run: () => void }[] = [];
  const clock: QuietClock = { now: () => time, setTimeout: (run, ms) => void timers.push({ due: time + ms, run }) };
  let done: number | null = null;
  void whenPageQuiet({ ...options, clock }).then(() => (done = time));
  while (done === null) {
    const timer = timers.shift();
    if (!timer) throw new Error("no timer left and not resolved");
    const stretch = busy.find(([from, to]) => timer.due >= from && timer.due < to);
    time = stretch ? stretch[1] : timer.due;
    timer.run();
    await Promise.resolve();
  }
  return done;
}

describe("whenPageQuiet", () => {
  it.each<[string, [number, number][], number]>([
    ["a page free from the start", [], 1_000],
    ["short tasks within the slack", [[100, 120], [500, 520], [900, 915]], 1_000],
    ["a busy start", [[0, 2_400]], 3_400],
    ["busy stretches with gaps shorter than the quiet time", [[0, 800], [1_200, 1_900], [2_500, 3_000]], 4_000],
    ["a page that never gets free", Array.from({ length: 400 }, (_, i): [number, number] => [i * 100 + 10, i * 100 + 70]), 15_000],
  ])("%s", async (_case, busy, expected) => {
    const at = await resolvedAt(busy);
    // A look every 50 ms, which a busy stretch delays: it resolves at the first look that finds the time passed.
    expect(at).toBeGreaterThanOrEqual(expected);
    expect(at).toBeLessThan(expected + 120);
  });
});
