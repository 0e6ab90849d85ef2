/**
 * Loads the code-language detection model in the background. The detector is
 * its own chunk, shared with the editor's paste handling, so the start page
 * does not wait for it and a paste finds the model loaded here.
 */
export async function loadLanguageModel(): Promise<void> {
  const detector = await import("@sundew/detect-programming-language");
  await detector.init();
}
