import { createLanguageDetector } from "./detector.ts";
import { loadGraphModelScorer } from "./graph-model-scorer.ts";

export { base64ToArrayBuffer } from "./base64.ts";
export { InMemoryIOHandler } from "./in-memory-io-handler.ts";
export { createLanguageDetector, type LanguageDetector } from "./detector.ts";
export type { DetectedLanguage } from "./choose-language.ts";
export type { LanguageScorer, LoadScorer, ModelOutput } from "./scorer.ts";
export * from "./constants.ts";

const detector = createLanguageDetector(loadGraphModelScorer);

/** Starts (or awaits) loading the built-in model; rejects when loading failed. */
export const init = detector.init;

/** The language of a pasted text ({confidence, language}), or null. */
export const detectProgrammingLanguage = detector.detectProgrammingLanguage;

/** Like `detectProgrammingLanguage`, after starting or awaiting the model's loading. */
export const detectWhenLoaded = detector.detectWhenLoaded;
