// Vite plugin that generates the language model module before Vite (or Vitest)
// resolves any source file, so builds and tests never miss it.
import { generateModelModule } from "./generate-model.mjs";

/** @returns {import("vite").Plugin} */
export function languageModelPlugin() {
  return {
    name: "sundew-language-model",
    async config() {
      await generateModelModule();
    },
  };
}
