import { LANGUAGE_LABELS } from "../src/constants.ts";
import type { LanguageScorer, ModelOutput } from "../src/scorer.ts";

/** 32-bit probabilities in the model's label order: the given ones, every other label 0.001. */
export function scoresOf(probabilities: Record<string, number>): Float32Array {
  const scores = new Float32Array(LANGUAGE_LABELS.length).fill(0.001);
  for (const [label, probability] of Object.entries(probabilities)) {
    const index = LANGUAGE_LABELS.indexOf(label);
    if (index < 0) throw new Error(`unknown label ${label}`);
    scores[index] = probability;
  }
  return scores;
}

/** A scorer that answers every text with `output` and remembers the texts it saw. */
export function fakeScorer(output: ModelOutput): LanguageScorer & { texts: string[] } {
  const texts: string[] = [];
  return {
    texts,
    async score(text) {
      texts.push(text);
      return output;
    },
  };
}

/** A scorer output for the given probabilities with the model's labels. */
export function outputOf(probabilities: Record<string, number>): ModelOutput {
  return { scores: scoresOf(probabilities), labels: LANGUAGE_LABELS };
}
