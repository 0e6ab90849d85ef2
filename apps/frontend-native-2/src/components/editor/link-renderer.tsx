import { parseSdObjectId } from "@sundew/shared-model";
import type { LinkRendererProps } from "@sundew/shared-tiptap";
import { SundewPrettyObjectLink } from "@/components/markdown/sundew-object-link";
import { ExternalLinkRenderer } from "./external-link-renderer.tsx";

/** A link in the editor: an object of the workspace by its live name, any other address as a link button. */
export function LinkRenderer(props: LinkRendererProps) {
  if (parseSdObjectId(props.href)) return <SundewPrettyObjectLink href={props.href} />;
  return <ExternalLinkRenderer {...props} />;
}
