import { findChildren } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import type { createLowlight } from "lowlight";

type Lowlight = ReturnType<typeof createLowlight>;
type HighlightTree = ReturnType<Lowlight["highlight"]>;
type TreeNode = HighlightTree["children"][number];

/** One highlighted run of a code block's text: offsets in the block's content, and its classes. */
interface Run {
  from: number;
  to: number;
  className: string;
}

function runsOf(nodes: readonly TreeNode[], classes: string[], into: Run[], at: { offset: number }): void {
  for (const node of nodes) {
    if (node.type === "text") {
      const to = at.offset + node.value.length;
      if (classes.length > 0) into.push({ from: at.offset, to, className: classes.join(" ") });
      at.offset = to;
    } else if (node.type === "element") {
      const own = (node.properties?.className as string[] | undefined) ?? [];
      runsOf(node.children as TreeNode[], [...classes, ...own], into, at);
    }
  }
}

export const codeHighlightPluginKey = new PluginKey<DecorationSet>("codeHighlight");

/**
 * Highlight decorations of the code blocks, for display only: a block whose
 * language is a known grammar is highlighted with it, any other block by
 * automatic detection. Blocks are immutable, so a block's runs are kept per
 * block and only blocks that a change created are highlighted again; typing
 * in one code block does not re-run the highlighter over every other one.
 */
export function codeHighlightPlugin(lowlight: Lowlight, blockType = "codeBlock"): Plugin<DecorationSet> {
  const runsByBlock = new WeakMap<ProseMirrorNode, Run[]>();
  const known = new Set(lowlight.listLanguages());

  const runsFor = (block: ProseMirrorNode): Run[] => {
    let runs = runsByBlock.get(block);
    if (!runs) {
      const language = block.attrs.language as string | null;
      const tree =
        language && (known.has(language) || lowlight.registered(language))
          ? lowlight.highlight(language, block.textContent)
          : lowlight.highlightAuto(block.textContent);
      runs = [];
      runsOf(tree.children, [], runs, { offset: 0 });
      runsByBlock.set(block, runs);
    }
    return runs;
  };

  const decorate = (doc: ProseMirrorNode): DecorationSet => {
    const decorations: Decoration[] = [];
    for (const { node, pos } of findChildren(doc, (node) => node.type.name === blockType)) {
      for (const run of runsFor(node)) {
        decorations.push(Decoration.inline(pos + 1 + run.from, pos + 1 + run.to, { class: run.className }));
      }
    }
    return DecorationSet.create(doc, decorations);
  };

  const codeBlocksBetween = (doc: ProseMirrorNode, from: number, to: number): ProseMirrorNode[] => {
    const blocks: ProseMirrorNode[] = [];
    if (from < to) {
      doc.nodesBetween(from, to, (node) => {
        if (node.type.name === blockType) blocks.push(node);
      });
    }
    return blocks;
  };

  /**
   * Whether the change created or changed a code block (only then are decorations built anew). Only the
   * part of the document between the first and last difference is looked at, so a keystroke in prose costs
   * the same in a long note as in a short one.
   */
  const touchesCode = (oldDoc: ProseMirrorNode, newDoc: ProseMirrorNode): boolean => {
    const start = oldDoc.content.findDiffStart(newDoc.content);
    if (start === null) return false;
    const end = oldDoc.content.findDiffEnd(newDoc.content);
    const endA = end ? end.a : oldDoc.content.size;
    const endB = end ? end.b : newDoc.content.size;
    const before = codeBlocksBetween(oldDoc, Math.min(start, endA), Math.max(start, endA));
    const after = codeBlocksBetween(newDoc, Math.min(start, endB), Math.max(start, endB));
    return before.length !== after.length || after.some((node, index) => node !== before[index]);
  };

  const plugin: Plugin<DecorationSet> = new Plugin<DecorationSet>({
    key: codeHighlightPluginKey,
    state: {
      init: (_, { doc }) => decorate(doc),
      apply: (tr, decorations, oldState) => {
        if (!tr.docChanged) return decorations;
        return touchesCode(oldState.doc, tr.doc) ? decorate(tr.doc) : decorations.map(tr.mapping, tr.doc);
      },
    },
    props: {
      decorations: (state) => plugin.getState(state),
    },
  });
  return plugin;
}
