// Scripts run inside a page (bodies of async functions) to read its own timings.

/** Epoch ms at which the page's scripts had run: module scripts run before DOMContentLoaded. */
export const FIRST_SCRIPT = `
  const navigation = () => performance.getEntriesByType("navigation")[0];
  if (!navigation() || navigation().domContentLoadedEventStart === 0) {
    await new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve, { once: true }));
  }
  return performance.timeOrigin + navigation().domContentLoadedEventStart;`;

/** Epoch ms at which the sign-in form first shows, or null after the time limit. */
export function signInReady(limitMs: number): string {
  return `
  const end = Date.now() + ${limitMs};
  for (;;) {
    const found = document.evaluate("//p[contains(., 'using email code')]", document, null, 9, null).singleNodeValue;
    if (found) return Date.now();
    if (Date.now() > end) return null;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }`;
}

export interface FileServing {
  files: number;
  bytes: number;
  /** Median time of one round of all files from the page's own origin. */
  ownMs: number;
  /** The same from the other origin, or the error that stopped it. */
  otherMs: number | string;
}

/** Paths of every same-origin file the page loaded, the page itself first. */
export const LOADED_PATHS = `
  return [...new Set(["/", ...performance.getEntriesByType("resource")
    .map((entry) => new URL(entry.name)).filter((url) => url.origin === location.origin).map((url) => url.pathname)])];`;

/**
 * Fetches `paths` all at once from the page's own origin and then from `other`; one warm-up
 * round, then the median of `rounds`.
 */
export function fileServing(paths: string[], other: string, rounds: number): string {
  return `
  const own = location.origin;
  const paths = ${JSON.stringify(paths)};
  let bytes = 0;
  const round = async (origin) => {
    const start = performance.now();
    const sizes = await Promise.all(paths.map((p) => fetch(origin + p, { cache: "no-store" }).then((r) => {
      if (!r.ok) throw new Error(origin + p + " answered " + r.status);
      return r.arrayBuffer();
    }).then((b) => b.byteLength)));
    bytes = sizes.reduce((a, b) => a + b, 0);
    return performance.now() - start;
  };
  const median = async (origin) => {
    await round(origin);
    const times = [];
    for (let i = 0; i < ${rounds}; i++) times.push(await round(origin));
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  };
  const ownMs = await median(own);
  const ownBytes = bytes;
  let otherMs;
  try { otherMs = ${JSON.stringify(other)} === own ? ownMs : await median(${JSON.stringify(other)}); }
  catch (error) { otherMs = String(error); }
  return { files: paths.length, bytes: ownBytes, ownMs, otherMs };`;
}
