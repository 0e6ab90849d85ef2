import type { NodeType } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { logger } from "../logger.ts";

/** Creates the attachment record for a file and resolves to its identifier. */
export type UploadFile = (file: File) => Promise<string>;

/** Identity of one running upload; its placeholder widget carries it. */
type UploadId = object;

type UploadMeta = { type: "add"; id: UploadId; pos: number } | { type: "remove"; id: UploadId };

export const fileUploaderPluginKey = new PluginKey<DecorationSet>("sundewFileUploader");

function placeholderWidget(): HTMLElement {
  const widget = document.createElement("span");
  widget.textContent = "Uploading...";
  return widget;
}

/** The current position of an upload's placeholder, or null when it is gone. */
export function findUploadPlaceholder(state: EditorState, id: UploadId): number | null {
  const found = fileUploaderPluginKey.getState(state)?.find(undefined, undefined, (spec) => spec.id === id) ?? [];
  return found.length > 0 ? found[0].from : null;
}

/**
 * Uploads one file: a placeholder stands where the selection was (which is
 * deleted) and moves with the text until the upload finishes; then the
 * attachment node takes its place. A failed upload only removes the placeholder.
 */
export async function runFileUpload(view: EditorView, file: File, uploadFile: UploadFile, fileType: NodeType) {
  const id: UploadId = {};
  const start = view.state.tr;
  if (!start.selection.empty) start.deleteSelection();
  view.dispatch(start.setMeta(fileUploaderPluginKey, { type: "add", id, pos: start.selection.from } satisfies UploadMeta));

  let fileId: string;
  try {
    fileId = await uploadFile(file);
  } catch {
    if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(fileUploaderPluginKey, { type: "remove", id } satisfies UploadMeta));
    return;
  }
  if (view.isDestroyed) return;

  const pos = findUploadPlaceholder(view.state, id);
  if (pos === null) {
    logger().info("Decoration not found");
    return;
  }
  const tr = view.state.tr.replaceWith(pos, pos, fileType.create({ fileid: fileId }));
  view.dispatch(tr.setMeta(fileUploaderPluginKey, { type: "remove", id } satisfies UploadMeta));
}

/** Keeps the upload placeholders and takes pasted files. */
export function fileUploaderPlugin(uploadFile: UploadFile, fileType: NodeType): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: fileUploaderPluginKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, placeholders) {
        let next = placeholders.map(tr.mapping, tr.doc);
        const meta = tr.getMeta(fileUploaderPluginKey) as UploadMeta | undefined;
        if (meta?.type === "add") {
          next = next.add(tr.doc, [Decoration.widget(meta.pos, placeholderWidget, { id: meta.id })]);
        } else if (meta?.type === "remove") {
          next = next.remove(next.find(undefined, undefined, (spec) => spec.id === meta.id));
        }
        return next;
      },
    },
    props: {
      decorations(state) {
        return fileUploaderPluginKey.getState(state);
      },
      handlePaste(view, event) {
        const files = Array.from(event.clipboardData?.files ?? []);
        if (files.length === 0) return false;
        event.preventDefault();
        for (const file of files) {
          runFileUpload(view, file, uploadFile, fileType).catch((error: unknown) =>
            logger().error("Failed to upload pasted file", { error }),
          );
        }
        return true;
      },
    },
  });
}
