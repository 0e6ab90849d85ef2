import { internals, listen, ShellEvents, type UnlistenFn } from "@sundew/desktop-bridge";
import { logger } from "@sundew/utils";
import type { Editor, FocusPosition } from "@tiptap/core";
import { useEffect, type RefObject } from "react";

/**
 * Calls `handler` whenever the window gains focus: the shell's focus event
 * inside the program, the page window's own focus event in a browser.
 */
function listenWindowFocus(handler: () => void): Promise<UnlistenFn> {
  if (internals()) return listen(ShellEvents.focus, handler);
  window.addEventListener("focus", handler);
  return Promise.resolve(() => window.removeEventListener("focus", handler));
}

/**
 * Hands the editor to `editorRef` and, while `autofocus` is set, gives the
 * editor focus back whenever the window regains it: in the next animation
 * frame, with the selection where the user left it, scrolled into view.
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
    const unlisten = listening
      ? listenWindowFocus(() => {
          if (editor.isDestroyed || editor.isFocused) return;
          // A null position keeps the selection; the command focuses in the next frame.
          editor.commands.focus(null, { scrollIntoView: true });
        })
      : undefined;
    return () => {
      unlisten
        ?.then((stop) => stop())
        .catch((error: unknown) => logger().error("Failure in focus listen unsubscribe", { error }));
      if (editorRef) editorRef.current = null;
    };
  }, [editor, autofocus, editorRef]);
}
