export { Placeholder } from "@tiptap/extensions";
export { isAllowedUri } from "./allowed-uri.ts";
export {
  getRichEditorExtensions,
  getDefaultExtensions,
  getBasicTextFormatExtensions,
  getMDFormattingExtensions,
  getLinkExtensions,
  getCodeHighlightExtensions,
  type RichEditorOptions,
} from "./rich-editor-extensions.ts";
export { SdBulletList } from "./sd-bullet-list.ts";
export { createLink, isLinkAttributesUpdate, type LinkOptions, type LinkRendererProps } from "./link/link-node.tsx";
export { parseAttributes, type LinkAttributes, type ParsedLinkAttributes } from "./link/parse-attributes.ts";
export { markdownLink, markdownLinkPluginKey } from "./link/markdown-link.ts";
export { FROM_JAZZ, isFromJazz } from "./remote-change.ts";
export { createSundewFilePlugins, type FileDisplayProps, type FileUploadOptions } from "./file/sundew-file.tsx";
export { fileUploaderPluginKey, type UploadFile } from "./file/file-upload.ts";
export { SundewPasteExtension, type SundewPasteOptions } from "./paste/sundew-paste-extension.ts";
export { formatPastePmPlugin, formatPastePluginKey, type DetectLanguage } from "./paste/format-paste-plugin.ts";
export { serializeStoredHtml, parseStoredHtml, getRichTextSchema, type StoredHtmlEnvironment } from "./stored-html.ts";
export { logger } from "./logger.ts";
