/** Side menu width; its content is always laid out at this width. */
export const fixedMenuWidth = 360;
/** Chat panel's share of the maximum width. */
export const fixedChatMaxWidth = 772;
/** Note panel's share of the maximum width. */
export const fixedNoteMaxWidth = 772;
/** Window width below which the journal layout slides instead of showing both panels. */
export const breakPointBase = 860;
/** Added to the breakpoint while the menu occupies its column. */
export const breakPointMenuAddOn = 340;
/** Width of the "Show Chat"/"Show Note" strip in slide mode. */
export const midTriggerWidth = 32;
/** Subtracted from the window's inner width. */
export const magicBorder = 2;

export type LayoutMode = "journal" | "focus";
export type LayoutFocus = "note" | "chat";
export type MenuState = "mounted" | "hidden" | "sheet";

export interface LayoutInput {
  /** The window's inner width minus `magicBorder`. */
  width: number;
  mode?: LayoutMode | undefined;
  focus?: LayoutFocus | undefined;
  menu?: MenuState | undefined;
}

export interface MainLayout {
  kind: "side-by-side" | "slide" | "focus";
  mainWidth: number;
  rowWidth: number;
  chatWidth: number;
  stripWidth: number;
  noteWidth: number;
  shift: number;
  stripVisible: boolean;
  menuWidth: number;
  sheetOpen: boolean;
  /** The show-menu button's offset from the right edge (parked out of view when negative). */
  showMenuRight: number;
  /** Which parts are on screen; the others are shifted or parked out of view, or 0 wide. */
  shown: { chat: boolean; note: boolean; menu: boolean; showMenu: boolean };
}

/** Every width of the main screen, from the window width and the layout's search parameters. */
export function computeLayout({ width, mode = "journal", focus = "note", menu = "mounted" }: LayoutInput): MainLayout {
  const journal = mode === "journal";
  const menuMounted = menu === "mounted" && journal;
  const menuHiddenInJournal = menu === "hidden" && journal;
  const menuVisible = menu === "mounted" || menu === "sheet";
  const breakPoint = breakPointBase + (menuMounted ? breakPointMenuAddOn : 0);
  const slide = journal && width < breakPoint;
  const maxMain = journal ? fixedChatMaxWidth + fixedNoteMaxWidth + midTriggerWidth : fixedNoteMaxWidth;
  // A window narrower than the menu would give a negative width.
  const M = Math.max(0, Math.min(width - (menuMounted ? fixedMenuWidth : 0), maxMain));
  const onNote = focus === "note";

  // Side by side, both panels are on screen; sliding and in focus mode only the focused one is.
  const bothPanels = journal && !slide;
  const common = {
    mainWidth: M,
    menuWidth: menuVisible ? fixedMenuWidth : 0,
    sheetOpen: menu === "sheet",
    showMenuRight: menuHiddenInJournal ? 4 : -40,
    shown: { chat: bothPanels || !onNote, note: bothPanels || onNote, menu: menuVisible, showMenu: menuHiddenInJournal },
  };
  if (!journal) {
    return { ...common, kind: "focus", rowWidth: 2 * M, chatWidth: M, stripWidth: 0, noteWidth: M, shift: onNote ? -M : 0, stripVisible: false };
  }
  if (slide) {
    const panel = Math.max(0, M - midTriggerWidth);
    return {
      ...common,
      kind: "slide",
      rowWidth: Math.max(0, 2 * M - midTriggerWidth),
      chatWidth: panel,
      stripWidth: midTriggerWidth,
      noteWidth: panel,
      shift: onNote ? -panel : 0,
      stripVisible: true,
    };
  }
  return { ...common, kind: "side-by-side", rowWidth: M, chatWidth: M / 2, stripWidth: 0, noteWidth: M / 2, shift: 0, stripVisible: false };
}
