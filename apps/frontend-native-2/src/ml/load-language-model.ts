/** Loads the code-language detection model. No model yet: resolves at once. */
export async function loadLanguageModel(): Promise<void> {}
