// Controls inside other controls: a screen reader flattens a button's content, so a button, link or check box
// inside one cannot be reached or is announced as part of the outer one's name.
const CONTROL = 'a[href], button, input, select, textarea, [role="button"], [role="link"], [role="checkbox"], [tabindex]:not([tabindex="-1"])';
// Roles whose content a screen reader reads as the control's own name.
const FLATTENING = 'button, [role="button"], [role="checkbox"], a[href], [role="link"]';

/** Descriptions of the controls under `root` that sit inside another control, empty when there are none. */
export function controlsInsideControls(root: HTMLElement): string[] {
  return [...root.querySelectorAll<HTMLElement>(CONTROL)]
    .filter((control) => control.parentElement?.closest(FLATTENING) && root.contains(control.parentElement.closest(FLATTENING)))
    .map((control) => `${control.tagName.toLowerCase()} "${control.getAttribute("aria-label") ?? control.textContent}" inside ${control.parentElement!.closest(FLATTENING)!.outerHTML.slice(0, 80)}`);
}
