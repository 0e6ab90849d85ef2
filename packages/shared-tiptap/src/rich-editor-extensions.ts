import type { AnyExtension } from "@tiptap/core";
import Blockquote from "@tiptap/extension-blockquote";
import Bold from "@tiptap/extension-bold";
import Code from "@tiptap/extension-code";
import { CodeBlockLowlight } from "@tiptap/extension-code-block-lowlight";
import Document from "@tiptap/extension-document";
import Heading from "@tiptap/extension-heading";
import HorizontalRule from "@tiptap/extension-horizontal-rule";
import Italic from "@tiptap/extension-italic";
import { ListItem, OrderedList, TaskItem, TaskList } from "@tiptap/extension-list";
import Paragraph from "@tiptap/extension-paragraph";
import Strike from "@tiptap/extension-strike";
import Text from "@tiptap/extension-text";
import { TextStyle } from "@tiptap/extension-text-style";
import { common, createLowlight } from "lowlight";
import { codeHighlightPlugin } from "./code/code-highlight-plugin.ts";
import { createSundewFilePlugins, type FileUploadOptions } from "./file/sundew-file.tsx";
import { createLink, type LinkOptions } from "./link/link-node.tsx";
import { markdownLink } from "./link/markdown-link.ts";
import { SundewPasteExtension } from "./paste/sundew-paste-extension.ts";
import { SdBulletList } from "./sd-bullet-list.ts";

/** Document, paragraph, text and the style-span mark. */
export function getDefaultExtensions(): AnyExtension[] {
  return [Document, Paragraph, Text, TextStyle];
}

/** The inline marks, in the order they nest (outermost first). */
export function getBasicTextFormatExtensions(): AnyExtension[] {
  return [Bold, Code, Italic, Strike];
}

/** The block types that markdown-style typing creates. */
export function getMDFormattingExtensions(): AnyExtension[] {
  return [
    Blockquote,
    SdBulletList,
    HorizontalRule,
    Heading.configure({ levels: [1, 2, 3, 4, 5, 6] }),
    ListItem,
    OrderedList,
    TaskList,
    TaskItem.configure({ nested: true }),
  ];
}

/** The `link` node, then the rule that turns markdown link syntax into link nodes. */
export function getLinkExtensions(link: LinkOptions): AnyExtension[] {
  return [createLink(link), markdownLink];
}

let lowlight: ReturnType<typeof createLowlight> | undefined;

/** The library's code block, its highlighting kept per block so a keystroke re-highlights one block only. */
const HighlightedCodeBlock = CodeBlockLowlight.extend({
  addProseMirrorPlugins() {
    const inherited = (this.parent?.() ?? []).filter((plugin) => !(plugin as unknown as { key: string }).key.startsWith("lowlight$"));
    return [...inherited, codeHighlightPlugin(this.options.lowlight as ReturnType<typeof createLowlight>, this.name)];
  },
});

/** Code blocks highlighted with lowlight's `common` grammars. */
export function getCodeHighlightExtensions(): AnyExtension[] {
  lowlight ??= createLowlight(common);
  return [HighlightedCodeBlock.configure({ lowlight })];
}

/** What the editor's schema is built from. */
export interface RichEditorOptions {
  fileUpload: FileUploadOptions;
  link: LinkOptions;
}

/**
 * Every extension of the rich-text schema, in order. The library sorts by
 * priority (paragraph, then the style span, then the rest in this order), which
 * fixes the schema's first block type and the nesting order of marks.
 */
export function getRichEditorExtensions({ fileUpload, link }: RichEditorOptions): AnyExtension[] {
  return [
    ...createSundewFilePlugins(fileUpload),
    ...getDefaultExtensions(),
    ...getBasicTextFormatExtensions(),
    ...getMDFormattingExtensions(),
    ...getLinkExtensions(link),
    ...getCodeHighlightExtensions(),
    SundewPasteExtension,
  ];
}
