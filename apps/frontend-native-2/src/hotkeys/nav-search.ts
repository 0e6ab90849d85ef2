import type { WorkspaceSearchParams } from "@/routes/-search-params";

type Search = WorkspaceSearchParams;

/** `toggleMode`: journal <-> focus; focus mode hides the menu, journal mode mounts it. */
export function toggleModeSearch(prev: Search): Search {
  const wasFocus = (prev.mode ?? "journal") === "focus";
  return { ...prev, mode: wasFocus ? "journal" : "focus", menu: wasFocus ? "mounted" : "hidden" };
}

/** `sideBar`: hides a shown menu; shows a hidden one as "sheet" in focus mode, "mounted" in journal mode. */
export function sideBarSearch(prev: Search): Search {
  const menu = prev.menu ?? "mounted";
  if (menu !== "hidden") return { ...prev, menu: "hidden" };
  return { ...prev, menu: (prev.mode ?? "journal") === "focus" ? "sheet" : "mounted" };
}

/** `toggleFocus`: "chat" becomes "note", anything else (absent included) becomes "chat". */
export function toggleFocusSearch(prev: Search): Search {
  return { ...prev, focus: prev.focus === "chat" ? "note" : "chat" };
}

/** A search updater that keeps every parameter and sets the given ones. */
export function withSearch(change: Partial<Search>): (prev: Search) => Search {
  return (prev) => ({ ...prev, ...change });
}
