import { load } from "js-yaml";
import {
  DEFAULT_THRESHOLD,
  LANGUAGE_DENY_LIST,
  LANGUAGE_THRESHOLDS,
  MAX_CONTENT_SIZE,
  MIN_CONTENT_SIZE,
} from "./constants.ts";

/** A positive detection. */
export interface DetectedLanguage {
  /** The winning probability, 0..1. */
  confidence: number;
  /** One of the model's labels. */
  language: string;
}

/**
 * The text the model sees: null when too short; otherwise cut to
 * `MAX_CONTENT_SIZE` code units and with CR LF turned into LF.
 */
export function prepareText(text: string): string | null {
  if (text.length < MIN_CONTENT_SIZE) return null;
  const bounded = text.length >= MAX_CONTENT_SIZE ? text.slice(0, MAX_CONTENT_SIZE) : text;
  return bounded.replaceAll("\r\n", "\n");
}

/** The highest-probability pair; equal probabilities keep the model's label order. */
function bestPair(scores: ArrayLike<number>, labels: readonly string[]) {
  const pairs: { probability: number; label: string }[] = [];
  const count = Math.min(scores.length, labels.length);
  for (let i = 0; i < count; i++) {
    if (labels[i]) pairs.push({ probability: scores[i], label: labels[i] });
  }
  // Array.prototype.sort is stable.
  pairs.sort((a, b) => b.probability - a.probability);
  return pairs[0];
}

function looksLikeYaml(text: string): boolean {
  if (text.includes("# ")) return false;
  try {
    const value = load(text);
    return typeof value === "object" && value !== null;
  } catch {
    return false;
  }
}

/**
 * Decides from one model run: the best label unless it is denied, not above
 * its threshold, or fails its extra check on the caller's original text.
 */
export function chooseLanguage(
  originalText: string,
  scores: ArrayLike<number>,
  labels: readonly string[],
): DetectedLanguage | null {
  const best = bestPair(scores, labels);
  if (!best) return null;
  const { probability, label } = best;
  if (LANGUAGE_DENY_LIST.includes(label)) return null;
  const threshold = LANGUAGE_THRESHOLDS[label] ?? DEFAULT_THRESHOLD;
  if (!(probability > threshold)) return null;
  if (label === "tex" && !originalText.includes("\\")) return null;
  if (label === "yaml" && !looksLikeYaml(originalText)) return null;
  return { confidence: probability, language: label };
}
