// Scripts run inside a page (bodies of async functions) to read its own timings.

/** Waits for DOMContentLoaded; `navigation()` is the page's navigation entry. */
const AFTER_DOM_CONTENT_LOADED = `
  const navigation = () => performance.getEntriesByType("navigation")[0];
  if (!navigation() || navigation().domContentLoadedEventStart === 0) {
    await new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve, { once: true }));
  }`;

/**
 * Epoch ms of the phases up to the first script (see `StartupPhases`); the first script is read as
 * DOMContentLoaded, before which module scripts run.
 */
export const STARTUP_PHASES = `${AFTER_DOM_CONTENT_LOADED}
  const n = navigation();
  const at = (value) => performance.timeOrigin + value;
  const styles = performance.getEntriesByType("resource").filter((entry) => entry.initiatorType === "link" && /\\.css(\\?|$)/.test(entry.name));
  return {
    navigation: performance.timeOrigin,
    document: at(n.responseEnd),
    parsed: at(n.domInteractive),
    styles: styles.length ? at(Math.max(...styles.map((entry) => entry.responseEnd))) : null,
    firstScript: at(n.domContentLoadedEventStart),
  };`;

/**
 * The navigation's start, the document's last byte, the end of parsing, the last byte of the start
 * page's stylesheets (null without any; module scripts wait for them) and DOMContentLoaded, after
 * the page's module scripts have run.
 */
export interface StartupPhases {
  navigation: number;
  document: number;
  parsed: number;
  styles: number | null;
  firstScript: number;
}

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
  /** Median of own / other over neighbouring rounds (less sensitive to the machine's load than the medians' ratio). */
  pairRatio?: number;
  /** Every measured round of each origin, in the order they ran (alternating). */
  ownTimes?: number[];
  otherTimes?: number[];
}

/**
 * Paths of every same-origin file the page loaded, the page itself first; read once the page has
 * loaded and asked for no new file for a second (chunks that load after the first render count too).
 */
export const LOADED_PATHS = `
  if (document.readyState !== "complete") await new Promise((resolve) => addEventListener("load", resolve, { once: true }));
  for (let seen = -1; seen !== performance.getEntriesByType("resource").length; ) {
    seen = performance.getEntriesByType("resource").length;
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  return [...new Set(["/", ...performance.getEntriesByType("resource")
    .map((entry) => new URL(entry.name)).filter((url) => url.origin === location.origin).map((url) => url.pathname)])];`;

/**
 * In-page helpers of the fetch figures: one fetch that must succeed (its size), and a median. The
 * fetch is the browser's own, from a blank frame of the page's origin: the page may have wrapped its
 * global fetch (crash reporting records and traces every call), which its own file loads never meet.
 * With `pageFetch` it is the page's global fetch instead, wrappers and all, as the page's own calls.
 */
function fetchHelpers(pageFetch: boolean): string {
  return `
  const frame = document.createElement("iframe");
  frame.style.display = "none";
  document.documentElement.appendChild(frame);
  const plainFetch = ${pageFetch ? "fetch" : "frame.contentWindow.fetch.bind(frame.contentWindow)"};
  const fetchSize = (url) => plainFetch(url, { cache: "no-store" }).then((r) => {
    if (!r.ok) throw new Error(url + " answered " + r.status);
    return r.arrayBuffer();
  }).then((b) => b.byteLength);
  const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];`;
}

/**
 * Fetches `paths` all at once from the page's own origin and from `other`, in alternating rounds so
 * that a change of the machine's load weighs on both alike; one warm-up round of each, then the
 * median of `rounds` each. Both origins must answer every path with the same bytes: a build whose
 * embedded files differ from the served folder would compare different work.
 */
export function fileServing(paths: string[], other: string, rounds: number, pageFetch = false): string {
  return `${fetchHelpers(pageFetch)}
  const own = location.origin;
  const otherOrigin = ${JSON.stringify(other)};
  const paths = ${JSON.stringify(paths)};
  const round = async (origin) => {
    const start = performance.now();
    const sizes = await Promise.all(paths.map((p) => fetchSize(origin + p)));
    return { ms: performance.now() - start, sizes };
  };
  const ownWarm = await round(own);
  const bytes = ownWarm.sizes.reduce((a, b) => a + b, 0);
  if (otherOrigin === own) {
    const times = [];
    for (let i = 0; i < ${rounds}; i++) times.push((await round(own)).ms);
    return { files: paths.length, bytes, ownMs: median(times), otherMs: median(times) };
  }
  let otherWarm;
  try { otherWarm = await round(otherOrigin); }
  catch (error) { return { files: paths.length, bytes, ownMs: ownWarm.ms, otherMs: String(error) }; }
  const differ = paths.filter((p, i) => ownWarm.sizes[i] !== otherWarm.sizes[i])
    .map((p) => p + " (" + ownWarm.sizes[paths.indexOf(p)] + " vs " + otherWarm.sizes[paths.indexOf(p)] + " bytes)");
  if (differ.length) {
    return { files: paths.length, bytes, ownMs: ownWarm.ms, otherMs: "the origins serve different files: " + differ.join(", ") };
  }
  const ownTimes = [];
  const otherTimes = [];
  for (let i = 0; i < ${rounds}; i++) {
    ownTimes.push((await round(own)).ms);
    otherTimes.push((await round(otherOrigin)).ms);
  }
  // Each round of one origin against the round of the other that ran next to it.
  const pairRatio = median(ownTimes.map((t, i) => t / otherTimes[i]));
  return { files: paths.length, bytes, ownMs: median(ownTimes), otherMs: median(otherTimes), pairRatio, ownTimes, otherTimes };`;
}

export interface SweepRow {
  path: string;
  bytes: number;
  /** Median time of one fetch from the page's own origin, and from the other. */
  ownMs: number;
  otherMs: number;
  /** Median of own / other over neighbouring rounds. */
  pairRatio: number;
}

/**
 * One file at a time: for each path, `rounds` alternating rounds per origin, a round being `repeats`
 * fetches of that file one after the other (a single fetch is too short for the page's clock), each
 * figure the median time of one fetch. Either every path answers the same bytes from both origins or
 * the result is the error.
 */
export function fileSweep(paths: string[], other: string, rounds: number, repeats: number, pageFetch = false): string {
  return `${fetchHelpers(pageFetch)}
  const own = location.origin;
  const otherOrigin = ${JSON.stringify(other)};
  const round = async (url) => {
    const start = performance.now();
    for (let i = 0; i < ${repeats}; i++) await fetchSize(url);
    return (performance.now() - start) / ${repeats};
  };
  const rows = [];
  for (const path of ${JSON.stringify(paths)}) {
    const bytes = await fetchSize(own + path);
    const otherBytes = await fetchSize(otherOrigin + path);
    if (bytes !== otherBytes) return path + ": " + bytes + " bytes from " + own + ", " + otherBytes + " from " + otherOrigin;
    const ownTimes = [];
    const otherTimes = [];
    for (let i = 0; i < ${rounds}; i++) {
      ownTimes.push(await round(own + path));
      otherTimes.push(await round(otherOrigin + path));
    }
    rows.push({ path, bytes, ownMs: median(ownTimes), otherMs: median(otherTimes), pairRatio: median(ownTimes.map((t, i) => t / otherTimes[i])) });
  }
  return rows;`;
}
