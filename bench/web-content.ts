// Link description figures: how long the back end's page scan takes on 1 MiB pages, ordinary and hostile
// (noise that makes a pattern-matching scan backtrack), beside a plain pass over the same text for scale.
// Run: npx tsx bench/web-content.ts
import { describeHtml } from "../services/src/backend/web-content.ts";

const RUNS = 15;
const SIZE = 1 << 20;

const PAGES: Array<[string, string]> = [
  ["ordinary page", `<html><head><title>Harbour</title><meta name="description" content="Tides"></head><body>${"<p>Moorings and tides.</p>".repeat(SIZE / 26)}</body></html>`],
  ["unclosed meta tags", "<meta content="],
  ["unclosed quoted meta", '<meta name="description" content="x'],
  ["title openings", "<title>"],
  ["comment openings", "<!--"],
  ["reference openings", "&#"],
  ["out-of-range references", "&#99999999;"],
];

function page(unit: string): string {
  return unit.length > 1000 ? unit.slice(0, SIZE) : unit.repeat(Math.ceil(SIZE / unit.length)).slice(0, SIZE);
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function timed(work: () => unknown): number {
  const started = performance.now();
  work();
  return performance.now() - started;
}

const ms = (value: number) => `${value.toFixed(1)} ms`.padStart(9);

console.log(`page scan of ${SIZE / 1024} KiB, median of ${RUNS} runs (after one warm-up), with a plain character pass for scale`);
for (const [label, unit] of PAGES) {
  const html = page(unit);
  describeHtml(html);
  const scans: number[] = [];
  const passes: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    scans.push(timed(() => describeHtml(html)));
    passes.push(
      timed(() => {
        let sum = 0;
        for (let j = 0; j < html.length; j++) sum += html.charCodeAt(j);
        return sum;
      }),
    );
  }
  console.log(`${label.padEnd(24)} scan ${ms(median(scans))}, max ${ms(Math.max(...scans))}; plain pass ${ms(median(passes))}`);
}
