import { Node } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { NodeViewWrapper, ReactNodeViewRenderer, type ReactNodeViewProps } from "@tiptap/react";
import type { ComponentType } from "react";
import { isAllowedUri } from "../allowed-uri.ts";
import { linkPasteRule } from "./link-paste-rule.ts";
import { parseAttributes, type LinkAttributes } from "./parse-attributes.ts";

/** What a link view receives. */
export interface LinkRendererProps {
  href: string;
  title: string;
  description: string;
  /** Writes the given attributes into the link node in one transaction. */
  updateLink: (attributes: Partial<LinkAttributes>) => void;
  /**
   * Whether the user may write the document's value, and so this link: when not, the view neither fetches a
   * description nor offers editing, since nothing it wrote would be kept.
   */
  writable: boolean;
}

/** How links are drawn in the editor. */
export interface LinkOptions {
  linkRenderer: ComponentType<LinkRendererProps>;
  /** The address a link view is given when its node has no href (the product's home page). */
  homePageUrl?: string;
  /** Whether the user may write the document's value; asked when a link view renders. Always, when absent. */
  canWrite?: () => boolean;
}

const LINK_UPDATE = "linkAttributesUpdate";

/** Whether a transaction is a link view writing its own node's attributes, and nothing else. */
export function isLinkAttributesUpdate(tr: Transaction): boolean {
  return tr.getMeta(LINK_UPDATE) === true;
}

const LINK_TARGET = "_blank";
const LINK_REL = "noopener noreferrer nofollow";

/** The href written into the stored anchor: refused and empty hrefs become "". */
function storedHref(href: string | undefined): string {
  return href !== undefined && isAllowedUri(href) ? href : "";
}

function makeLinkNodeView({ linkRenderer: Renderer, homePageUrl = "", canWrite = () => true }: LinkOptions) {
  return function LinkNodeView({ node, editor, getPos }: ReactNodeViewProps) {
    const { href, title, description } = parseAttributes(node.attrs);
    // Keyed by all three values: any change of the link re-creates its view.
    const identity = JSON.stringify([href ?? null, title, description]);
    return (
      <NodeViewWrapper as="span" className="inline-block">
        <Renderer
          key={identity}
          href={href ?? homePageUrl}
          title={title}
          description={description}
          // As the node view's own attribute update does, marked so that an editor that is read-only for its
          // user's typing can still take what a link view writes where the user may write the value.
          updateLink={(attributes) =>
            editor.commands.command(({ tr }) => {
              const pos = getPos();
              if (typeof pos !== "number") return false;
              tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attributes }).setMeta(LINK_UPDATE, true);
              return true;
            })
          }
          writable={canWrite()}
        />
      </NodeViewWrapper>
    );
  };
}

/**
 * The inline, atomic `link` node. Links are nodes, not marks: the anchor's
 * text is the link's title, so formatting inside an anchor is not kept.
 */
export function createLink(options: LinkOptions) {
  return Node.create({
    name: "link",
    group: "inline",
    inline: true,
    atom: true,
    selectable: false,

    addAttributes() {
      return {
        href: { default: null, rendered: false, parseHTML: (element) => element.getAttribute("href") },
        title: { default: null, rendered: false, parseHTML: (element) => element.textContent },
        description: {
          default: null,
          rendered: false,
          parseHTML: (element) => element.getAttribute("data-description"),
        },
      };
    },

    parseHTML() {
      return [
        {
          tag: "a[href]",
          getAttrs: (element) => {
            const href = element.getAttribute("href");
            return href && isAllowedUri(href) ? null : false;
          },
        },
      ];
    },

    renderHTML({ node }) {
      const { href, title, description } = parseAttributes(node.attrs);
      return [
        "a",
        { target: LINK_TARGET, rel: LINK_REL, href: storedHref(href), "data-description": description },
        title,
      ];
    },

    addNodeView() {
      return ReactNodeViewRenderer(makeLinkNodeView(options), { as: "span" });
    },

    addPasteRules() {
      return [linkPasteRule(this.type)];
    },
  });
}
