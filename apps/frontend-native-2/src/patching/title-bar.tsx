import { currentWindow, listen, ShellEvents, showSnapOverlay } from "@sundew/desktop-bridge";
import { CopyIcon, MinusIcon, SquareIcon, XIcon, type LucideIcon } from "lucide-react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { DRAG_REGION_ATTRIBUTE } from "@/lib/drag-region";
import { installDragRegions } from "@/patching/drag-regions";

export const TITLE_BAR_ATTRIBUTE = "data-sundew-title-bar";
export const CAPTION_BUTTON_CLASS = "sundew-caption-button";
export const CAPTION_BUTTON_ID_PREFIX = "sundew-caption-";
export const CONTROLS_DEBOUNCE_MS = 100;
export const SNAP_DELAY_MS = 620;

/**
 * No plug-in answers the snap-overlay command on this platform, so sending it
 * would only produce an unhandled rejection. The hover still focuses the window.
 */
const SNAP_OVERLAY_AVAILABLE = false;

const STYLE_SHEET = `
.${CAPTION_BUTTON_CLASS} {
  cursor: default; width: 58px; height: 32px; border: none; padding: 0px; outline: none;
  display: flex; font-size: 10px; font-weight: 300; box-shadow: none; border-radius: 0;
  align-items: center; justify-content: center; transition: background 0.1s;
  background-color: transparent; color: inherit; text-rendering: optimizeLegibility;
  -webkit-font-smoothing: antialiased;
}
.${CAPTION_BUTTON_CLASS}:hover { background-color: rgba(0,0,0,0.2); }
#${CAPTION_BUTTON_ID_PREFIX}close:hover { background-color: rgba(255,0,0,0.7) !important; }
`;

function titleBar(): HTMLElement | null {
  return document.querySelector<HTMLElement>(`[${TITLE_BAR_ATTRIBUTE}]`);
}

/** Adds the fixed transparent strip across the top with its drag area, unless one exists. */
export function setDecorations(): void {
  if (titleBar()) return;
  const bar = document.createElement("div");
  bar.setAttribute(TITLE_BAR_ATTRIBUTE, "");
  Object.assign(bar.style, {
    top: "0",
    left: "0",
    zIndex: "100",
    width: "100%",
    height: "32px",
    display: "flex",
    position: "fixed",
    alignItems: "end",
    justifyContent: "end",
    backgroundColor: "transparent",
  });
  const drag = document.createElement("div");
  drag.setAttribute(DRAG_REGION_ATTRIBUTE, "");
  Object.assign(drag.style, { width: "100%", height: "100%", backgroundColor: "transparent" });
  bar.appendChild(drag);
  document.body.appendChild(bar);
}

function captionButton(name: string, icon: LucideIcon, label: string): { button: HTMLButtonElement; setIcon(icon: LucideIcon): void } {
  const button = document.createElement("button");
  button.className = CAPTION_BUTTON_CLASS;
  button.id = CAPTION_BUTTON_ID_PREFIX + name;
  button.type = "button";
  button.setAttribute("aria-label", label);
  const root: Root = createRoot(button);
  const setIcon = (Icon: LucideIcon) => flushSync(() => root.render(<Icon size={14} strokeWidth={1.5} aria-hidden />));
  setIcon(icon);
  return { button, setIcon };
}

function addButtons(bar: HTMLElement): void {
  const minimize = captionButton("minimize", MinusIcon, "Minimize");
  minimize.button.addEventListener("click", () => void currentWindow.minimize());

  const maximize = captionButton("maximize", SquareIcon, "Maximize");
  let snapTimer: ReturnType<typeof setTimeout> | undefined;
  const cancelSnap = () => clearTimeout(snapTimer);
  maximize.button.addEventListener("pointerenter", () => {
    cancelSnap();
    snapTimer = setTimeout(() => {
      void currentWindow.setFocus();
      if (SNAP_OVERLAY_AVAILABLE) void showSnapOverlay();
    }, SNAP_DELAY_MS);
  });
  maximize.button.addEventListener("pointerleave", cancelSnap);
  maximize.button.addEventListener("click", () => {
    cancelSnap();
    void currentWindow.toggleMaximize();
  });
  void listen(ShellEvents.resize, async () => {
    const maximized = await currentWindow.isMaximized();
    maximize.setIcon(maximized ? CopyIcon : SquareIcon);
    maximize.button.setAttribute("aria-label", maximized ? "Restore" : "Maximize");
  });

  const close = captionButton("close", XIcon, "Close");
  close.button.addEventListener("click", () => void currentWindow.close());

  bar.append(minimize.button, maximize.button, close.button);
  const style = document.createElement("style");
  style.textContent = STYLE_SHEET;
  document.head.appendChild(style);
}

/** Adds the caption buttons 100 ms after page changes settle, and again should they be removed. */
export function createControls(): MutationObserver {
  let pending: ReturnType<typeof setTimeout> | undefined;
  const create = () => {
    clearTimeout(pending);
    pending = setTimeout(() => {
      const bar = titleBar();
      if (!bar || bar.querySelector(`.${CAPTION_BUTTON_CLASS}`)) return;
      addButtons(bar);
    }, CONTROLS_DEBOUNCE_MS);
  };
  const observer = new MutationObserver((records) => {
    if (records.some((r) => r.type === "childList") && titleBar()) create();
  });
  observer.observe(document.body, { childList: true, subtree: true });
  return observer;
}

/** The title bar of the undecorated window: drag strip and caption buttons. */
export function createDecorations(): void {
  installDragRegions();
  setDecorations();
  createControls();
}

/** Systems whose window has no native frame here and needs the page's title bar. */
export function needsTitleBar(os: string | undefined): boolean {
  return os === "windows" || os === "linux";
}
