// The page from the keyboard alone: which control has the focus, and Tab pressed until the wanted one has it.
import { Key, type WebDriver } from "selenium-webdriver";
import { typeKeys } from "./editor-notes.ts";
import { waitFor } from "./wait.ts";

/** The control that has the keyboard focus, as a screen reader would name it (roughly). */
export interface FocusedControl {
  tag: string;
  role: string;
  /** The aria-label, else the visible text, trimmed and with runs of white space as one space. */
  name: string;
  /** Which known parts of the page hold the control. */
  inside: { notePanel: boolean; header: boolean; tabPanel: boolean; dialog: boolean };
  /** Whether the element is drawn: a box of some size whose centre lies within the window. */
  drawn: boolean;
}

export function focusedControl(driver: WebDriver): Promise<FocusedControl> {
  return driver.executeScript<FocusedControl>(`
    const element = document.activeElement || document.body;
    const box = element.getBoundingClientRect();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    return {
      tag: element.tagName.toLowerCase(),
      role: element.getAttribute("role") || "",
      name: (element.getAttribute("aria-label") || element.innerText || element.textContent || "").replace(/\\s+/g, " ").trim(),
      inside: {
        notePanel: !!element.closest('[data-testid="note-panel"]'),
        header: !!element.closest('[data-testid="header-controls"]'),
        tabPanel: !!element.closest('[role="tabpanel"]'),
        dialog: !!element.closest('[role="dialog"]'),
      },
      drawn: box.width > 0 && box.height > 0 && x >= 0 && y >= 0 && x <= innerWidth && y <= innerHeight,
    };
  `);
}

/**
 * Presses Tab (Shift+Tab when `backwards`) one press at a time until the focused control satisfies `wanted`;
 * resolves to the controls passed on the way, the last one being the wanted one. Fails after `limit` presses,
 * naming where the focus went. Every control the focus lands on must be drawn: Tab never visits what cannot
 * be seen.
 */
export async function tabTo(
  driver: WebDriver,
  what: string,
  wanted: (control: FocusedControl) => boolean,
  { backwards = false, limit = 60 } = {},
): Promise<FocusedControl[]> {
  const passed: FocusedControl[] = [];
  for (let press = 0; press < limit; press++) {
    if (backwards) {
      await driver.actions({ async: true }).keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
    } else {
      await typeKeys(driver, Key.TAB);
    }
    const control = await focusedControl(driver);
    passed.push(control);
    if (!control.drawn && control.tag !== "body") {
      throw new Error(`Tab reached a control that is not drawn: ${JSON.stringify(control)}; on the way: ${names(passed)}`);
    }
    if (wanted(control)) return passed;
  }
  throw new Error(`${limit} presses of Tab did not reach ${what}; the focus went through: ${names(passed)}`);
}

const names = (controls: FocusedControl[]) => controls.map((c) => `${c.role || c.tag} "${c.name.slice(0, 40)}"`).join(", ");

/** Waits until the focus is on a control that satisfies `wanted` (after a dialog opens or a screen changes). */
export function focusComesTo(driver: WebDriver, what: string, wanted: (control: FocusedControl) => boolean): Promise<FocusedControl> {
  return waitFor(`the focus to come to ${what}`, async () => {
    const control = await focusedControl(driver);
    return wanted(control) ? control : undefined;
  });
}
