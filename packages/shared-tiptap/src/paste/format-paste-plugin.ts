import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { removeInlineStyles } from "@sundew/utils";
import { logger } from "../logger.ts";

/** A classifier's answer for a text: its language label, or null. */
export type DetectLanguage = (text: string) => Promise<{ language: string; confidence: number } | null>;

/** Identity of one paste or drop; a detection result applies only to its own paste. */
type PasteId = object;

interface PasteRange {
  from: number;
  to: number;
  owner: PasteId;
}

interface DetectedLanguageMeta {
  language: string;
  text: string;
  pasteId: PasteId;
}

/** The plugin's state: the latest paste's range and a detection result to apply. */
export interface FormatPasteState {
  pasteRange: PasteRange | null;
  language: DetectedLanguageMeta | null;
}

export const formatPastePluginKey = new PluginKey<FormatPasteState>("clipboard");

const DETECTED_LANGUAGE = "detectedLanguage";

function normaliseLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

function nextRange(range: PasteRange | null, tr: Transaction, oldState: EditorState, pending: () => PasteId): PasteRange | null {
  const uiEvent = tr.getMeta("uiEvent");
  let next = range;
  if (uiEvent === "paste" || uiEvent === "drop") {
    const owner = uiEvent === "paste" ? pending() : {};
    next = { from: oldState.selection.from, to: oldState.selection.to, owner };
  }
  if (next && tr.docChanged) {
    // Content inserted at the start falls after the range, at the end inside it.
    next = { from: tr.mapping.map(next.from, -1), to: tr.mapping.map(next.to, 1), owner: next.owner };
  }
  return next;
}

function replacePasteByCodeBlock(view: EditorView, { language, text, pasteId }: DetectedLanguageMeta) {
  const { pasteRange } = formatPastePluginKey.getState(view.state) ?? { pasteRange: null };
  if (!pasteRange) {
    logger().warn("pasteRange not found");
    return;
  }
  // A later paste or drop owns the range now, or the uploader took this paste.
  if (pasteRange.owner !== pasteId) return;
  // Pasted into a code block, the text is already code there; a block inside it would split it.
  if (isInCode(view.state.doc, pasteRange)) return;
  const { schema } = view.state;
  const codeBlock = schema.nodes.codeBlock.create({ language }, schema.text(normaliseLineEnds(text)));
  const tr = view.state.tr
    .setSelection(TextSelection.create(view.state.doc, pasteRange.from, pasteRange.to))
    .replaceSelectionWith(codeBlock)
    .setMeta(DETECTED_LANGUAGE, null);
  view.dispatch(tr);
}

function isInCode(doc: EditorState["doc"], { from, to }: PasteRange): boolean {
  return doc.resolve(from).parent.type.spec.code === true || doc.resolve(to).parent.type.spec.code === true;
}

async function reportDetection(view: EditorView, text: string, pasteId: PasteId, detectLanguage: DetectLanguage) {
  const detected = await detectLanguage(text);
  if (detected) {
    logger().debug("Programming language detected", {
      language: detected.language,
      confidence: detected.confidence,
      textLength: text.length,
    });
  } else {
    logger().debug("No programming language detected", { textLength: text.length });
  }
  if (view.isDestroyed) return;
  const meta: DetectedLanguageMeta | null = detected ? { language: detected.language, text, pasteId } : null;
  view.dispatch(view.state.tr.setMeta(DETECTED_LANGUAGE, meta));
}

/**
 * Strips inline styles from pasted HTML and, once the classifier recognises
 * the pasted plain text as code, replaces what the paste inserted by a code
 * block with that text and language.
 */
export function formatPastePmPlugin(detectLanguage: DetectLanguage): Plugin<FormatPasteState> {
  // The paste handler runs before the paste's transaction; it hands over the paste's identity.
  let pendingPaste: PasteId | null = null;
  const takePending = () => {
    const owner = pendingPaste ?? {};
    pendingPaste = null;
    return owner;
  };

  return new Plugin<FormatPasteState>({
    key: formatPastePluginKey,
    state: {
      init: () => ({ pasteRange: null, language: null }),
      apply: (tr, value, oldState) => ({
        pasteRange: nextRange(value.pasteRange, tr, oldState, takePending),
        language: (tr.getMeta(DETECTED_LANGUAGE) as DetectedLanguageMeta | null | undefined) ?? null,
      }),
    },
    props: {
      transformPastedHTML: (html) => removeInlineStyles(html),
      handlePaste: (view, event) => {
        // Every paste gets its own identity, so a late result never lands on a later paste.
        const pasteId: PasteId = {};
        pendingPaste = pasteId;
        const text = event.clipboardData?.getData("text/plain") ?? "";
        if (text === "") return false;
        reportDetection(view, text, pasteId, detectLanguage).catch((error: unknown) =>
          logger().error("Failed to detect programming language", { error }),
        );
        return false;
      },
    },
    view: () => ({
      update: (view) => {
        const language = formatPastePluginKey.getState(view.state)?.language;
        if (language) replacePasteByCodeBlock(view, language);
      },
    }),
  });
}
