import { Extension, Node } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { NodeViewWrapper, ReactNodeViewRenderer, type ReactNodeViewProps } from "@tiptap/react";
import type { ComponentType } from "react";
import { logger } from "../logger.ts";
import { fileUploaderPlugin, runFileUpload, type UploadFile } from "./file-upload.ts";

/** What the attachment view receives. */
export interface FileDisplayProps {
  node: ProseMirrorNode;
  /** The attachment record's identifier; empty when the stored node had none. */
  fileId: string;
}

/** How attachments are created and drawn. */
export interface FileUploadOptions {
  uploadFile: UploadFile;
  fileDisplay: ComponentType<FileDisplayProps>;
  /** Called first whenever the upload shortcut opens the file picker. */
  onFileUploadKey: () => void;
}

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    sundewFileUploader: {
      /** Opens the file picker and uploads the chosen file into the document. */
      uploadFile: () => ReturnType;
    };
  }
}

function makeFileNodeView(FileDisplay: ComponentType<FileDisplayProps>) {
  return function FileNodeView({ node }: ReactNodeViewProps) {
    return (
      <NodeViewWrapper>
        <FileDisplay node={node} fileId={String(node.attrs.fileid ?? "")} />
      </NodeViewWrapper>
    );
  };
}

// The inputs whose choosers are open. Nothing else refers to a detached input, and WebKit drops the answer of
// a chooser whose input was collected meanwhile, so each is held until its chooser answers.
const openPickers = new Set<HTMLInputElement>();

function openFilePicker(onFile: (file: File) => void) {
  const input = document.createElement("input");
  input.type = "file";
  openPickers.add(input);
  input.addEventListener("change", () => {
    openPickers.delete(input);
    const file = input.files?.[0];
    if (file) onFile(file);
    input.remove();
  });
  input.addEventListener("cancel", () => openPickers.delete(input));
  input.click();
}

/** The attachment node `sundewFile` and the extension `sundewFileUploader`. */
export function createSundewFilePlugins({ uploadFile, fileDisplay, onFileUploadKey }: FileUploadOptions) {
  const sundewFile = Node.create({
    name: "sundewFile",
    group: "block",
    atom: true,

    addAttributes() {
      return {
        // Read as text: the default attribute parser would turn a numeric-looking id into a number.
        fileid: { default: "", parseHTML: (element) => element.getAttribute("fileid") ?? "" },
      };
    },

    parseHTML() {
      return [{ tag: "sundew-file" }];
    },

    renderHTML({ HTMLAttributes }) {
      return ["sundew-file", HTMLAttributes];
    },

    addNodeView() {
      return ReactNodeViewRenderer(makeFileNodeView(fileDisplay));
    },
  });

  const sundewFileUploader = Extension.create({
    name: "sundewFileUploader",

    addCommands() {
      return {
        uploadFile:
          () =>
          ({ editor }) => {
            onFileUploadKey();
            const fileType = editor.schema.nodes.sundewFile;
            openFilePicker((file) =>
              runFileUpload(editor.view, file, uploadFile, fileType).catch((error: unknown) =>
                logger().error("Failed to run file upload", { error }),
              ),
            );
            return true;
          },
      };
    },

    addKeyboardShortcuts() {
      return { "Mod-o": () => this.editor.commands.uploadFile() };
    },

    addProseMirrorPlugins() {
      return [fileUploaderPlugin(uploadFile, this.editor.schema.nodes.sundewFile)];
    },
  });

  return [sundewFile, sundewFileUploader] as const;
}
