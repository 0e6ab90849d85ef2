import { chooseLanguage, prepareText, type DetectedLanguage } from "./choose-language.ts";
import { logger } from "./logger.ts";
import type { LanguageScorer, LoadScorer } from "./scorer.ts";

/** The package's two operations over one classifier. */
export interface LanguageDetector {
  /** Loads the classifier once; every call awaits the same loading. */
  init(): Promise<void>;
  /** The language of a text, or null when it is not recognised as code. */
  detectProgrammingLanguage(text: string): Promise<DetectedLanguage | null>;
  /**
   * Starts the loading, or waits for the one running, then detects: a paste right after start-up
   * gets its language instead of finding the model not yet loaded. A failed loading finds nothing.
   */
  detectWhenLoaded(text: string): Promise<DetectedLanguage | null>;
}

function logMetric(duration: number, success: boolean) {
  logger().info({ opKind: "ml-language-detection", duration, success, sd_log_metric: true });
}

/** Makes a detector whose classifier comes from `loadScorer`. */
export function createLanguageDetector(loadScorer: LoadScorer): LanguageDetector {
  let loading: Promise<void> | undefined;
  let scorer: LanguageScorer | undefined;

  function init(): Promise<void> {
    // A failed loading stays failed: later calls get the same rejection.
    loading ??= loadScorer().then((loaded) => {
      scorer = loaded;
    });
    return loading;
  }

  async function detectProgrammingLanguage(text: string): Promise<DetectedLanguage | null> {
    if (!scorer) {
      logger().error("Model not loaded", { error: new Error("Model not loaded") });
      return null;
    }
    const prepared = prepareText(text);
    if (prepared === null) {
      logger().info("Text too short, skipping language detection");
      return null;
    }

    const started = performance.now();
    const { scores, labels } = await scorer.score(prepared);
    const duration = performance.now() - started;

    if (!scores || !labels) {
      logger().error("Model output error", { error: new Error("Model output error") });
      logMetric(duration, false);
      return null;
    }
    logMetric(duration, true);
    return chooseLanguage(text, scores, labels);
  }

  async function detectWhenLoaded(text: string): Promise<DetectedLanguage | null> {
    // The loading's failure is reported by whoever started it; here it only means no answer.
    await init().catch(() => undefined);
    return detectProgrammingLanguage(text);
  }

  return { init, detectProgrammingLanguage, detectWhenLoaded };
}
