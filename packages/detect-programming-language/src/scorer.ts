/** What one model run gives: the probabilities and the labels, by position. Either may be missing. */
export interface ModelOutput {
  scores: ArrayLike<number> | undefined;
  labels: readonly string[] | undefined;
}

/** The scoring step: runs the classifier on one prepared text. */
export interface LanguageScorer {
  score(text: string): Promise<ModelOutput>;
}

/** Loads the classifier; called once, by the first `init`. */
export type LoadScorer = () => Promise<LanguageScorer>;
