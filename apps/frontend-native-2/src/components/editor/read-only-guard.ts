import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { isFromJazz } from "@sundew/shared-tiptap";

export interface ReadOnlyGuardOptions {
  /** Asked for every transaction, so a change of the flag applies at once. */
  isReadonly: () => boolean;
}

/**
 * Refuses every local document change while the editor is read-only, whatever
 * its source (typing, pasting, a link view updating its attributes, a rule
 * appended to a remote change), so a read-only editor never writes the value.
 * Changes that bring the value's own text in still apply.
 */
export const ReadOnlyGuard = Extension.create<ReadOnlyGuardOptions>({
  name: "readOnlyGuard",

  addOptions() {
    return { isReadonly: () => false };
  },

  addProseMirrorPlugins() {
    const { isReadonly } = this.options;
    return [
      new Plugin({
        key: new PluginKey("readOnlyGuard"),
        filterTransaction: (tr) => !tr.docChanged || isFromJazz(tr) || !isReadonly(),
      }),
    ];
  },
});
