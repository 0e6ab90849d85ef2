import type { Editor } from "@tiptap/core";
import { useSearch } from "@tanstack/react-router";
import { ChevronLeftIcon } from "lucide-react";
import { motion, type Transition } from "motion/react";
import { useRef } from "react";
import { WorkspaceChat } from "@/components/chat/workspace-chat";
import { ShortcutStringDisplay } from "@/components/shortcut-display";
import { Button } from "@/components/ui/button";
import { useCoreAppNavActions, useHotkeys } from "@/hotkeys";
import { computeLayout, fixedMenuWidth } from "./layout";
import { Menu } from "./menu";
import { NoteEditor } from "./note-editor";
import { useFocusNoteEditor, useMenuOverlay } from "./use-delayed-effects";
import { useWindowWidth } from "./use-window-width";

// The duration decides: no animation type is given.
const tween: Transition = { damping: 25, stiffness: 200, duration: 0.2, ease: "easeInOut" };

/** Motion props that apply values at once as styles (first render in place) and tween later changes. */
function tweenTo(values: Record<string, number>) {
  return { initial: false, style: values, animate: values, transition: tween } as const;
}

/** One note beside the workspace's chat, with the side menu; the layout lives in the address. */
export function MainScreen({ entryId }: { entryId: string }) {
  const { mode, focus, menu } = useSearch({ from: "/app/$workspaceId" });
  const width = useWindowWidth();
  const overlay = useMenuOverlay(mode ?? "journal");
  const editorRef = useRef<Editor | null>(null);
  useFocusNoteEditor(focus, editorRef);
  const { hideSideBar, mountSideBar, toggleFocus } = useCoreAppNavActions();
  const hotkeys = useHotkeys();
  const layout = computeLayout({ width, mode, focus, menu });
  const onNote = (focus ?? "note") === "note";

  return (
    // Clipped, not hidden: a clipped box cannot be scrolled, so focusing something out of view never shifts it.
    <div className="relative flex h-full w-full overflow-clip" data-testid="main-screen" data-layout={layout.kind}>
      <motion.div
        className="mx-auto h-full overflow-clip"
        {...tweenTo({ width: layout.mainWidth })}
      >
        <motion.div
          className="flex h-full"
          {...tweenTo({ width: layout.rowWidth, x: layout.shift })}
        >
          <motion.div
            className="h-full shrink-0 overflow-hidden"
            {...tweenTo({ width: layout.chatWidth })}
            inert={!layout.shown.chat}
          >
            <WorkspaceChat />
          </motion.div>
          <motion.button
            type="button"
            className="flex h-full shrink-0 items-center justify-center overflow-hidden bg-sidebar text-sidebar-foreground text-sm"
            style={{ width: layout.stripWidth }}
            initial={false}
            animate={{ opacity: layout.stripVisible ? 1 : 0, width: layout.stripWidth }}
            inert={!layout.stripVisible}
            onClick={toggleFocus}
          >
            {/* This WebKit ignores the writing mode of a button itself, so the label's own box carries it. */}
            <span className="whitespace-nowrap" style={{ writingMode: "vertical-rl", textOrientation: "mixed" }}>
              {onNote ? "Show Chat" : "Show Note"}
            </span>
          </motion.button>
          <motion.div
            className="h-full shrink-0 overflow-hidden"
            {...tweenTo({ width: layout.noteWidth })}
            inert={!layout.shown.note}
          >
            <NoteEditor entryId={entryId} editorRef={editorRef} />
          </motion.div>
        </motion.div>
      </motion.div>

      {layout.sheetOpen && (
        <div className="fixed inset-0 z-20 bg-primary/10" data-testid="menu-backdrop" onClick={hideSideBar} />
      )}
      <motion.aside
        className={`${overlay ? "absolute" : "relative"} right-0 top-0 z-30 h-full shrink-0 overflow-hidden bg-background`}
        {...tweenTo({ width: layout.menuWidth })}
        aria-label="Side menu"
        inert={!layout.shown.menu}
      >
        <div className="flex h-full flex-col" style={{ width: fixedMenuWidth }}>
          <Button variant="ghost" className="h-8 w-full shrink-0 rounded-none" onClick={hideSideBar}>
            Hide menu
            <ShortcutStringDisplay shortcutStr={hotkeys.sideBar} />
          </Button>
          <Menu />
        </div>
      </motion.aside>
      <motion.div
        className="absolute top-10"
        {...tweenTo({ right: layout.showMenuRight })}
        inert={!layout.shown.showMenu}
      >
        <Button variant="outline" className="h-8 w-8 rounded-full p-0" aria-label="Show menu" onClick={mountSideBar}>
          <ChevronLeftIcon />
        </Button>
      </motion.div>
    </div>
  );
}
