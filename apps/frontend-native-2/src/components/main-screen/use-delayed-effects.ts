import type { Editor } from "@tiptap/core";
import { useEffect, useState, type RefObject } from "react";

/** How long the slide animation is left alone before focus or overlay changes. */
export const LAYOUT_SETTLE_MS = 250;

/** Focuses the note editor 250 ms after `focus` becomes "note"; a later change or unmount cancels it. */
export function useFocusNoteEditor(focus: string | undefined, editorRef: RefObject<Editor | null>) {
  useEffect(() => {
    if (focus !== "note") return;
    const timer = setTimeout(() => editorRef.current?.commands.focus(), LAYOUT_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [focus, editorRef]);
}

/**
 * Whether the side menu floats over the content: false at once on a change to journal mode,
 * true 250 ms after a change to focus mode (so the menu first shrinks in place).
 */
export function useMenuOverlay(mode: "journal" | "focus"): boolean {
  const [overlay, setOverlay] = useState(mode === "focus");
  useEffect(() => {
    if (mode === "journal") {
      setOverlay(false);
      return;
    }
    const timer = setTimeout(() => setOverlay(true), LAYOUT_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [mode]);
  return overlay;
}
