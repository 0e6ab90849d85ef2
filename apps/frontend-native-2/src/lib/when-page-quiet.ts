/** The time and the timers `whenPageQuiet` uses; tests pass their own. */
export interface QuietClock {
  now(): number;
  setTimeout(run: () => void, ms: number): void;
}

export interface QuietOptions {
  /** How long the page's main thread must stay free. */
  quietMs: number;
  /** How often it looks: a look that runs more than `slackMs` after it was due finds the thread busy. */
  tickMs: number;
  slackMs: number;
  /** Resolves after this long whatever the page does (a page in the background may get its timers late). */
  maxWaitMs: number;
  clock?: QuietClock;
}

const pageClock: QuietClock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => void setTimeout(run, ms),
};

/**
 * Resolves once the page's main thread has run every timer on time for `quietMs`, or after `maxWaitMs`.
 * Background work that would otherwise compete with the page's start waits for it.
 */
export function whenPageQuiet({ quietMs, tickMs, slackMs, maxWaitMs, clock = pageClock }: QuietOptions): Promise<void> {
  return new Promise((resolve) => {
    const started = clock.now();
    let quietSince = started;
    let due = started + tickMs;
    const look = () => {
      const now = clock.now();
      if (now - due > slackMs) quietSince = now;
      if (now - quietSince >= quietMs || now - started >= maxWaitMs) {
        resolve();
        return;
      }
      due = now + tickMs;
      clock.setTimeout(look, tickMs);
    };
    clock.setTimeout(look, tickMs);
  });
}
