// Language detection figures: package load (weights decoding), model load, and
// detection time on Python source of 1 KB, 10 KB and 100 KB.
// Run: npx tsx bench/detect-language.ts
import { generateModelModule } from "@sundew/detect-programming-language/generate";

const RUNS = 20;

const SNIPPET = `def fibonacci(n):
    a, b = 0, 1
    for _ in range(n):
        a, b = b, a + b
    return a


class Counter:
    def __init__(self):
        self.counts = {}

    def add(self, word):
        self.counts[word] = self.counts.get(word, 0) + 1
`;

function textOfSize(bytes: number): string {
  return SNIPPET.repeat(Math.ceil(bytes / SNIPPET.length)).slice(0, bytes);
}

async function timed<T>(work: () => Promise<T>): Promise<[T, number]> {
  const started = performance.now();
  const value = await work();
  return [value, performance.now() - started];
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const ms = (value: number) => `${value.toFixed(1)} ms`;

await generateModelModule();
const [detector, importMs] = await timed(() => import("@sundew/detect-programming-language"));
const [, initMs] = await timed(() => detector.init());
console.log(`package load (incl. weights decoding): ${ms(importMs)}`);
console.log(`model load (init):                     ${ms(initMs)}`);

for (const [label, size] of [["1 KB", 1_024], ["10 KB", 10_240], ["100 KB", 102_400]] as const) {
  const text = textOfSize(size);
  const [first, firstMs] = await timed(() => detector.detectProgrammingLanguage(text));
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) times.push((await timed(() => detector.detectProgrammingLanguage(text)))[1]);
  console.log(
    `detect ${label.padEnd(6)} first ${ms(firstMs).padStart(9)}, median of ${RUNS} ${ms(median(times)).padStart(9)},` +
      ` min ${ms(Math.min(...times)).padStart(9)}  -> ${first ? `${first.language} ${first.confidence.toFixed(3)}` : "null"}`,
  );
}
