import { useSearch } from "@tanstack/react-router";
import { inDrawnOrder } from "@/components/app-shell/app-main-title";
import { HeaderButton } from "@/components/app-shell/header-button";
import { coreAppHotkeys, useCoreAppNavActions } from "@/hotkeys";

/** New Note, Open Note, the chat toggle and the mode toggle; only inside a workspace's note. */
export function WorkspaceHeaderButtons() {
  const nav = useCoreAppNavActions();
  const { focus, mode } = useSearch({ from: "/app/$workspaceId" });
  const buttons = [
    { label: "New Note", shortcut: coreAppHotkeys.newNote, onClick: nav.newNote },
    { label: "Open Note", shortcut: coreAppHotkeys.selectNote, onClick: nav.selectNote },
    { label: focus === "chat" ? "Focus Note" : "Focus Chat", shortcut: coreAppHotkeys.toggleFocus, onClick: nav.toggleFocus },
    { label: mode === "focus" ? "Journal mode" : "Focus mode", shortcut: coreAppHotkeys.toggleMode, onClick: nav.toggleMode },
  ];
  return (
    <>
      {inDrawnOrder(buttons).map((button) => (
        <HeaderButton key={button.shortcut} {...button} />
      ))}
    </>
  );
}
