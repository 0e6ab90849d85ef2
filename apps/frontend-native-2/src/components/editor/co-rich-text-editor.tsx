import { co } from "jazz-tools";
import { useCoState } from "jazz-tools/react";
import { RichTextEditor, type RichTextEditorProps } from "./rich-text-editor.tsx";
import { markStart } from "@/lib/start-marks";

const RichText = co.richText();

export type CoRichTextEditorProps = Omit<RichTextEditorProps, "value"> & {
  /** The identifier of the rich-text value to edit. */
  textId: string;
};

/** The rich-text editor for a value known by its identifier. */
export function CoRichTextEditor({ textId, ...options }: CoRichTextEditorProps) {
  const value = useCoState(RichText, textId);
  if (!value.$isLoaded) {
    return value.$jazz.loadingState === "loading" ? <div>loading...</div> : <div>Could not find content</div>;
  }
  markStart("text-loaded");
  // Keyed by the identifier: another value gets a fresh editor.
  return <RichTextEditor key={textId} value={value} {...options} />;
}
