import { currentWindow } from "@sundew/desktop-bridge";
import { DRAG_REGION_ATTRIBUTE } from "@/lib/drag-region";

let installed = false;

/** Whether the pressed element itself is marked (any value but "false"). */
function isDragRegion(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const value = target.getAttribute(DRAG_REGION_ATTRIBUTE);
  return value !== null && value !== "false";
}

/** A primary press on a drag region moves the window; a double press toggles maximise. */
function onPointerDown(event: MouseEvent): void {
  if (event.button !== 0 || !isDragRegion(event.target)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  void (event.detail === 2 ? currentWindow.toggleMaximize() : currentWindow.startDragging());
}

/** Makes elements marked as drag regions move the undecorated window, once per page. */
export function installDragRegions(doc: Document = document): void {
  if (installed) return;
  installed = true;
  doc.addEventListener("mousedown", onPointerDown, true);
}
