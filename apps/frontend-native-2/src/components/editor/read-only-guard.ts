import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { isFromJazz, isLinkAttributesUpdate } from "@sundew/shared-tiptap";

export interface ReadOnlyGuardOptions {
  /** Asked for every transaction, so a change of the flag applies at once. */
  isReadonly: () => boolean;
  /** Whether the user may write the value; a link view's own update then applies even while read-only. */
  canWrite: () => boolean;
}

/**
 * Refuses every local document change while the editor is read-only, whatever
 * its source (typing, pasting, a rule appended to a remote change), so a
 * read-only editor never writes the value. Changes that bring the value's own
 * text in still apply, and so does a link view writing its own link's
 * attributes (a fetched description, an edit in its popover) where the user
 * may write the value.
 */
export const ReadOnlyGuard = Extension.create<ReadOnlyGuardOptions>({
  name: "readOnlyGuard",

  addOptions() {
    return { isReadonly: () => false, canWrite: () => true };
  },

  addProseMirrorPlugins() {
    const { isReadonly, canWrite } = this.options;
    return [
      new Plugin({
        key: new PluginKey("readOnlyGuard"),
        filterTransaction: (tr) =>
          !tr.docChanged || isFromJazz(tr) || !isReadonly() || (isLinkAttributesUpdate(tr) && canWrite()),
      }),
    ];
  },
});
