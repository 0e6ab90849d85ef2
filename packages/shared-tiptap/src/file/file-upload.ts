import type { NodeType } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { insertPoint } from "@tiptap/pm/transform";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { logger } from "../logger.ts";

/** Creates the attachment record for a file and resolves to its identifier. */
export type UploadFile = (file: File) => Promise<string>;

/** Identity of one running upload; its placeholder widget carries it. */
type UploadId = string;

/**
 * "add" places a placeholder; "remove" drops one; "inserted" drops one whose
 * node now stands at its place and moves the placeholders that shared that
 * place to `after`, behind the new node.
 */
type UploadMeta =
  | { type: "add"; id: UploadId; pos: number }
  | { type: "remove"; id: UploadId }
  | { type: "inserted"; id: UploadId; after: number };

interface Placeholder {
  id: UploadId;
  pos: number;
}

const localFileAddress = /^file:\/\//i;

/**
 * Whether dragged data brings files of this computer: file entries, or only addresses of local files (what a
 * file manager offers; the web view may hide the address list itself and show it as a link or text).
 */
export function dropsLocalFiles(data: DataTransfer | null): boolean {
  if (!data) return false;
  if (data.files.length > 0 || Array.from(data.types).includes("Files")) return true;
  const lines = (text: string) =>
    text
      .split(/\r?\n/)
      .map((line) => line.trim())
      .filter((line) => line !== "" && !line.startsWith("#"));
  const addresses = lines(data.getData("text/uri-list"));
  const html = data.getData("text/html");
  let htmlText = "";
  if (html) {
    const doc = new DOMParser().parseFromString(html, "text/html");
    for (const element of doc.querySelectorAll("[href], [src]")) {
      addresses.push((element.getAttribute("href") ?? element.getAttribute("src") ?? "").trim());
    }
    htmlText = doc.body.textContent ?? "";
  }
  if (addresses.some((address) => localFileAddress.test(address))) return true;
  // Text that is nothing but local addresses, one a line.
  return [htmlText, data.getData("text/plain")].some((text) => {
    const found = lines(text);
    return found.length > 0 && found.every((line) => localFileAddress.test(line));
  });
}

export const fileUploaderPluginKey = new PluginKey<Placeholder[]>("sundewFileUploader");

let uploadCount = 0;

function placeholderWidget(): HTMLElement {
  const widget = document.createElement("span");
  widget.textContent = "Uploading...";
  return widget;
}

/**
 * Moves the placeholders through a change. A position maps to the right, so a
 * node inserted at a shared position pushes the other placeholders after it;
 * a placeholder inside deleted content is gone.
 */
function mapPlaceholders(placeholders: Placeholder[], tr: Transaction): Placeholder[] {
  if (!tr.docChanged) return placeholders;
  return placeholders.flatMap(({ id, pos }) => {
    const mapped = tr.mapping.mapResult(pos, 1);
    return mapped.deletedAcross ? [] : [{ id, pos: mapped.pos }];
  });
}

/** The current position of an upload's placeholder, or null when it is gone. */
export function findUploadPlaceholder(state: EditorState, id: UploadId): number | null {
  return fileUploaderPluginKey.getState(state)?.find((placeholder) => placeholder.id === id)?.pos ?? null;
}

/**
 * Uploads one file: a placeholder stands where the selection was (which is
 * deleted) and moves with the text until the upload finishes; then the
 * attachment node takes its place. A failed upload only removes the placeholder.
 */
export async function runFileUpload(view: EditorView, file: File, uploadFile: UploadFile, fileType: NodeType) {
  const id: UploadId = `upload-${++uploadCount}`;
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
  const node = fileType.create({ fileid: fileId });
  const tr = view.state.tr;
  // Beside the paragraph at its start or end; otherwise the paragraph is split around the node.
  let insertAt = insertPoint(tr.doc, pos, fileType);
  if (insertAt === null) {
    tr.split(pos);
    insertAt = pos + 1;
  }
  tr.insert(insertAt, node);
  view.dispatch(tr.setMeta(fileUploaderPluginKey, { type: "inserted", id, after: insertAt + node.nodeSize } satisfies UploadMeta));
}

/** Keeps the upload placeholders and takes pasted files. */
export function fileUploaderPlugin(uploadFile: UploadFile, fileType: NodeType): Plugin<Placeholder[]> {
  return new Plugin<Placeholder[]>({
    key: fileUploaderPluginKey,
    state: {
      init: () => [],
      apply(tr, placeholders) {
        const meta = tr.getMeta(fileUploaderPluginKey) as UploadMeta | undefined;
        if (meta?.type === "inserted") {
          const shared = placeholders.find((placeholder) => placeholder.id === meta.id)?.pos;
          return mapPlaceholders(placeholders, tr).flatMap((placeholder, index) => {
            if (placeholder.id === meta.id) return [];
            return placeholders[index].pos === shared ? [{ id: placeholder.id, pos: meta.after }] : [placeholder];
          });
        }
        const next = mapPlaceholders(placeholders, tr);
        if (meta?.type === "add") return [...next, { id: meta.id, pos: meta.pos }];
        if (meta?.type === "remove") return next.filter((placeholder) => placeholder.id !== meta.id);
        return next;
      },
    },
    props: {
      decorations(state) {
        const placeholders = fileUploaderPluginKey.getState(state) ?? [];
        return DecorationSet.create(
          state.doc,
          placeholders.map(({ id, pos }) => Decoration.widget(pos, placeholderWidget, { id, key: id })),
        );
      },
      // A file dropped from the desktop is neither uploaded nor pasted as its local address (which would
      // put a path of this computer into a shared note): the drop is ignored. Moves inside the editor
      // and drops of other content keep the normal behaviour.
      handleDrop(_view, event, _slice, moved) {
        if (moved || !dropsLocalFiles(event.dataTransfer)) return false;
        event.preventDefault();
        return true;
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
