import { FROM_JAZZ, isFromJazz, parseStoredHtml } from "@sundew/shared-tiptap";
import { Extension } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { EditorState, Plugin, PluginKey, Selection, TextSelection, type Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import type { CoRichText } from "jazz-tools";
import { recreateSteps } from "./recreate-steps.ts";
import { inIdleTime } from "./in-idle-time.ts";
import { createBlockSerializer } from "./serialize-by-block.ts";
import {
  characterEndingAt,
  mapEditOntoStored,
  offsetsAfterKept,
  offsetsBetween,
  storedEntries,
  writeStoredTextFrom,
  type SeenText,
} from "./write-stored-text.ts";

export { FROM_JAZZ, isFromJazz };

/** A new token each time the document changes locally; the view writes when it sees a new one. */
interface LocalChange {
  readonly token: object;
}

export const jazzSyncPluginKey = new PluginKey<LocalChange>("jazzSync");

/** How many kept characters before the caret are tried for its place (tags' characters have none). */
const MAX_CARET_TRIES = 64;

/**
 * Keeps one editor and one rich-text value in step. Local changes are written
 * as character edits once per view update; changes of the value are read back
 * in a microtask and applied as steps, so the selection is mapped, not reset.
 */
class RichTextSync {
  private view: EditorView | undefined;
  private writing = false;
  private applying = false;
  /** A change of the value arrived while a write or an application ran; look again afterwards. */
  private missed = false;
  /** The value's state as of the last text the editor read or wrote. */
  private seenState = "";
  /** The value's characters and text as the editor holds them: the base of its next write. */
  private seen: SeenText | undefined;
  /** The document the editor showed when it last read or wrote the value: what `seen` reads as. */
  private shownDoc: ProseMirrorNode | undefined;
  private readonly serialize = createBlockSerializer();

  constructor(private readonly value: CoRichText) {}

  private valueState(): string {
    return JSON.stringify(this.value.$jazz.raw.core.knownState().sessions);
  }

  /** The document held by the value now. */
  readDocument(schema: ProseMirrorNode["type"]["schema"]): ProseMirrorNode {
    this.seenState = this.valueState();
    this.seen = storedEntries(this.value);
    this.shownDoc = parseStoredHtml(this.seen.text, schema);
    return this.shownDoc;
  }

  attach(view: EditorView): () => void {
    this.view = view;
    // Told by the value's own record of changes: a subscription of the value
    // would build a new snapshot, with the whole text as a string, on every
    // keystroke, and the editor reads the text only when it applies a change.
    const unsubscribe = this.value.$jazz.raw.core.subscribe(() => this.valueChanged(), false);
    return () => {
      this.view = undefined;
      unsubscribe();
    };
  }

  /**
   * Serialises the document's blocks in idle time after loading, so that even
   * the first keystroke in a long note writes its own block only. Returns a
   * function that stops it.
   */
  prepareWrites(): () => void {
    return inIdleTime((hasTime) => !this.view || this.serialize.prepare(this.view.state.doc, hasTime));
  }

  /** Writes the document; `caret` is where an edit ended (an empty selection after it), if known. */
  write(doc: ProseMirrorNode, caret?: number): void {
    const next = this.serialize(doc);
    // The edit is the change from the document shown to this one, carried onto the stored
    // characters: text the editor reads in a form it would write differently stays as stored.
    const html =
      this.seen && this.shownDoc
        ? mapEditOntoStored(this.seen.text, this.serialize(this.shownDoc), next, (text) => this.value.$jazz.raw.toGraphemes(text))
        : next;
    this.shownDoc = doc;
    // Where the edit ended in the stored text, so that typing the character that follows the
    // caret is still written where it was typed.
    const caretOffset = caret !== undefined && html === next ? this.serialize.offsetOf(doc, caret) : undefined;
    this.writing = true;
    try {
      // The state right after the editor's own edits: a change announced
      // during the write differs from it and is applied afterwards. Changes
      // that were in before the write and not shown yet are read after it.
      const written = writeStoredTextFrom(
        this.value,
        this.seen,
        html,
        (unseen) => {
          if (!unseen) this.seenState = this.valueState();
        },
        caretOffset,
      );
      this.seen = written.seen;
      if (written.unseen) this.missed = true;
    } finally {
      this.writing = false;
    }
    this.catchUp();
  }

  private valueChanged(): void {
    if (!this.view) return;
    if (this.writing || this.applying) {
      this.missed = true;
      return;
    }
    if (this.valueState() === this.seenState) return;
    this.applying = true;
    queueMicrotask(() => {
      try {
        this.applyValue();
      } finally {
        this.applying = false;
        this.catchUp();
      }
    });
  }

  /** Applies a change that was skipped while the editor was busy. */
  private catchUp(): void {
    if (!this.missed || this.writing || this.applying) return;
    this.missed = false;
    this.valueChanged();
  }

  /**
   * What the editor shows, as stored characters, and which of them is just before `pos`. Where
   * the stored text is in another form than `doc` writes, the two are matched up character by
   * character; none when the caret is not after a character they share.
   */
  private characterBefore(doc: ProseMirrorNode, pos: number): { seen: SeenText; index: number } | undefined {
    if (!this.seen) return undefined;
    const offset = offsetsBetween(this.serialize(doc), this.seen.text)(this.serialize.offsetOf(doc, pos));
    const index = offset === undefined ? undefined : characterEndingAt(this.seen, offset);
    return index === undefined ? undefined : { seen: this.seen, index };
  }

  /**
   * The position in `doc` (which the editor now shows) right after the character `before` named,
   * or after the nearest one before it that is still there (and that `doc` writes alike).
   */
  private positionAfter(doc: ProseMirrorNode, before: { seen: SeenText; index: number }): number | undefined {
    if (!this.seen) return undefined;
    const toWritten = offsetsBetween(this.seen.text, this.serialize(doc));
    let tries = 0;
    for (const stored of offsetsAfterKept(before.seen, before.index, this.seen)) {
      const offset = toWritten(stored);
      const pos = offset === undefined ? undefined : this.serialize.positionOf(doc, offset);
      // A character inside a tag has no position of its own; the nearest text before it has.
      if (pos !== undefined || ++tries > MAX_CARET_TRIES) return pos;
    }
    return undefined;
  }

  private applyValue(): void {
    const view = this.view;
    if (!view) return;
    // Read now, not when notified: later changes may have come in meanwhile.
    const { state } = view;
    const { selection } = state;
    const beforeCaret = selection.empty ? this.characterBefore(state.doc, selection.head) : undefined;
    const doc = this.readDocument(state.schema);
    const tr = state.tr;
    try {
      for (const step of recreateSteps(state.doc, doc)) tr.step(step);
    } catch {
      const kept = beforeCaret && this.positionAfter(doc, beforeCaret);
      const selection = kept ? TextSelection.create(doc, kept) : clampSelection(state.selection, doc);
      view.updateState(EditorState.create({ schema: state.schema, doc, plugins: state.plugins, selection }));
      return;
    }
    // What the editor shows from now on (it shares every untouched block with the old document).
    this.shownDoc = tr.doc;
    if (!tr.docChanged) return;
    // The caret stays right after the character it followed, so text another device put exactly
    // at the caret goes after it, and the person's next keystroke lands neither inside the other
    // text nor elsewhere when a change around the caret replaced a stretch holding it (blocks
    // split or joined). Where that character is gone, the caret is mapped through the steps.
    if (selection.empty) {
      const kept = beforeCaret && this.positionAfter(tr.doc, beforeCaret);
      tr.setSelection(TextSelection.create(tr.doc, kept ?? tr.mapping.map(selection.head, -1)));
    }
    view.dispatch(tr.setMeta(FROM_JAZZ, true));
  }
}

/** The selection at the same positions, moved inside `doc` when the document got shorter. */
function clampSelection(selection: Selection, doc: ProseMirrorNode): Selection {
  const size = doc.content.size;
  const anchor = Math.min(selection.anchor, size);
  const head = Math.min(selection.head, size);
  return TextSelection.between(doc.resolve(anchor), doc.resolve(head));
}

/** The ProseMirror plugin that binds the editor to `value`. */
export function createJazzSyncPlugin(value: CoRichText): Plugin<LocalChange> {
  const sync = new RichTextSync(value);
  return new Plugin<LocalChange>({
    key: jazzSyncPluginKey,
    state: {
      init(config, instance) {
        // The value's text is the editor's only initial content. A state made
        // from a given document (after a failed update) keeps that document.
        if (!config.doc) {
          const doc = sync.readDocument(instance.schema);
          const state = instance as { doc: ProseMirrorNode; selection: Selection };
          state.doc = doc;
          state.selection = Selection.atStart(doc);
        }
        return { token: {} };
      },
      apply(tr, change) {
        return tr.docChanged && !isFromJazz(tr) ? { token: {} } : change;
      },
    },
    view(view) {
      const detach = sync.attach(view);
      const stopPreparing = sync.prepareWrites();
      let written = jazzSyncPluginKey.getState(view.state)?.token;
      return {
        update(updated) {
          const token = jazzSyncPluginKey.getState(updated.state)?.token;
          if (token === written) return;
          written = token;
          const { selection } = updated.state;
          sync.write(updated.state.doc, selection.empty ? selection.head : undefined);
        },
        destroy() {
          stopPreparing();
          detach();
        },
      };
    },
  });
}

export interface JazzSyncOptions {
  /** The rich-text value the editor edits. */
  coRichText: CoRichText | null;
}

/**
 * Binds the editor to one rich-text value: loads the document from the value's
 * stored HTML, writes local changes as minimal character edits in the stored
 * form, and applies changes from other devices as editor steps.
 */
export const JazzSyncExtension = Extension.create<JazzSyncOptions>({
  name: "jazzSync",

  addOptions() {
    return { coRichText: null };
  },

  addProseMirrorPlugins() {
    const { coRichText } = this.options;
    if (!coRichText) throw new Error("JazzSyncExtension needs a rich-text value");
    return [createJazzSyncPlugin(coRichText)];
  },
});
