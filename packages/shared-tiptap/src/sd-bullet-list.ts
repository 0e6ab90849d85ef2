import { wrappingInputRule } from "@tiptap/core";
import { BulletList } from "@tiptap/extension-list";

/** "* " at the start of a text block (after optional spaces); "- " and "+ " stay text. */
export const sdBulletListInputRegex = /^\s*(\*)\s$/;

/** The library's bullet list whose only typing shortcut is "* ". */
export const SdBulletList = BulletList.extend({
  addInputRules() {
    return [wrappingInputRule({ find: sdBulletListInputRegex, type: this.type })];
  },
});
