import { useSearch } from "@tanstack/react-router";
import { HeaderButton } from "@/components/app-shell/header-button";
import { coreAppHotkeys, useCoreAppNavActions } from "@/hotkeys";

/** New Note, Open Note, the chat toggle and the mode toggle; only inside a workspace's note. */
export function WorkspaceHeaderButtons() {
  const nav = useCoreAppNavActions();
  const { focus, mode } = useSearch({ from: "/app/$workspaceId" });
  return (
    <>
      <HeaderButton label="New Note" shortcut={coreAppHotkeys.newNote} onClick={nav.newNote} />
      <HeaderButton label="Open Note" shortcut={coreAppHotkeys.selectNote} onClick={nav.selectNote} />
      <HeaderButton
        label={focus === "chat" ? "Focus Note" : "Focus Chat"}
        shortcut={coreAppHotkeys.toggleFocus}
        onClick={nav.toggleFocus}
      />
      <HeaderButton
        label={mode === "focus" ? "Journal mode" : "Focus mode"}
        shortcut={coreAppHotkeys.toggleMode}
        onClick={nav.toggleMode}
      />
    </>
  );
}
