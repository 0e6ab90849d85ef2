import { logger } from "@sundew/utils";
import type { Editor, FocusPosition } from "@tiptap/core";
import { useEffect, type RefObject } from "react";

/**
 * Hands the editor to `editorRef` and, while `autofocus` is set, gives the
 * editor focus back whenever the window regains it: in the next animation
 * frame, with the selection where the user left it, scrolled into view.
 * The shell reports window focus to the page as the window's own focus event.
 */
export function useRefocusOnWindowFocus(
  editor: Editor | null,
  autofocus: FocusPosition | undefined,
  editorRef: RefObject<Editor | null> | undefined,
): void {
  useEffect(() => {
    if (!editor) return;
    if (editorRef) editorRef.current = editor;
    const listening = autofocus !== undefined && autofocus !== false && autofocus !== null;
    const refocus = () => {
      if (editor.isDestroyed || editor.isFocused) return;
      // A null position keeps the selection; the command focuses in the next frame.
      editor.commands.focus(null, { scrollIntoView: true });
    };
    if (listening) window.addEventListener("focus", refocus);
    return () => {
      try {
        if (listening) window.removeEventListener("focus", refocus);
      } catch (error) {
        logger().error("Failure in focus listen unsubscribe", { error });
      }
      if (editorRef) editorRef.current = null;
    };
  }, [editor, autofocus, editorRef]);
}
