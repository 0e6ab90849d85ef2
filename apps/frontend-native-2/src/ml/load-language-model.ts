import { whenPageQuiet } from "@/lib/when-page-quiet";

/**
 * When the model starts loading: once the page's start is over (its main thread free for a second), or 15 s
 * after the bootstrap at the latest. Loading takes a few hundred milliseconds of script on the main thread,
 * which would otherwise hold up the first screens; a paste before then finds no language, as one during the
 * loading does.
 */
const MODEL_LOAD_START = { quietMs: 1_000, tickMs: 50, slackMs: 25, maxWaitMs: 15_000 };

/**
 * Loads the code-language detection model in the background. The detector is
 * its own chunk, shared with the editor's paste handling, so the start page
 * does not wait for it and a paste finds the model loaded here.
 */
export async function loadLanguageModel(): Promise<void> {
  await whenPageQuiet(MODEL_LOAD_START);
  const detector = await import("@sundew/detect-programming-language");
  await detector.init();
}
