import { parseSdObjectId } from "@sundew/shared-model";
import type { LinkOptions, LinkRendererProps } from "@sundew/shared-tiptap";
import { HOME_PAGE_URL } from "@/env";
import { SundewPrettyObjectLink } from "@/components/markdown/sundew-object-link";
import { ExternalLinkRenderer } from "./external-link-renderer.tsx";

/** A link in the editor: an object of the workspace by its live name, any other address as a link button. */
export function LinkRenderer(props: LinkRendererProps) {
  if (parseSdObjectId(props.href)) return <SundewPrettyObjectLink href={props.href} />;
  return <ExternalLinkRenderer {...props} />;
}

/** The editors' link options: this renderer, the home page for links without an address, and who may write. */
export function editorLinkOptions(canWrite: () => boolean = () => true): LinkOptions {
  return { linkRenderer: LinkRenderer, homePageUrl: HOME_PAGE_URL, canWrite };
}
