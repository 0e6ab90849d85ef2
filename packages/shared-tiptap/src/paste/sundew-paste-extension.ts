import { Extension } from "@tiptap/core";
import { formatPastePmPlugin, type DetectLanguage } from "./format-paste-plugin.ts";

export interface SundewPasteOptions {
  /** The code-language classifier consulted on every paste of plain text. */
  detectLanguage: DetectLanguage;
}

// Loaded on first use, so the schema can be built without the classifier's model. A paste before
// the background loading has begun (or finished) starts or awaits it rather than finding no model.
const detectProgrammingLanguage: DetectLanguage = async (text) => {
  const detector = await import("@sundew/detect-programming-language");
  return detector.detectWhenLoaded(text);
};

/** Paste handling: inline styles removed, pasted source code turned into a code block. */
export const SundewPasteExtension = Extension.create<SundewPasteOptions>({
  name: "sundewPaste",

  addOptions() {
    return { detectLanguage: detectProgrammingLanguage };
  },

  addProseMirrorPlugins() {
    return [formatPastePmPlugin(this.options.detectLanguage)];
  },
});
