import { describe, expect, it } from "vitest";
import { computeLayout, type LayoutInput, type MainLayout } from "./layout";

type Expect = Partial<MainLayout>;

describe("computeLayout", () => {
  it.each<[string, LayoutInput, Expect]>([
    ["menu mounted, W 1199: slide under the 1200 breakpoint", { width: 1199 }, { kind: "slide", mainWidth: 839, chatWidth: 807, noteWidth: 807, stripWidth: 32, shift: -807 }],
    ["menu mounted, W 1200: side by side", { width: 1200 }, { kind: "side-by-side", mainWidth: 840, chatWidth: 420, noteWidth: 420, menuWidth: 360 }],
    ["menu hidden, W 859: slide", { width: 859, menu: "hidden" }, { kind: "slide", mainWidth: 859, rowWidth: 1686, noteWidth: 827, stripWidth: 32, menuWidth: 0, showMenuRight: 4 }],
    ["menu hidden, W 860: side by side", { width: 860, menu: "hidden" }, { kind: "side-by-side", chatWidth: 430, noteWidth: 430 }],
    ["menu hidden, very wide: capped at 1576, panels 788", { width: 4000, menu: "hidden" }, { mainWidth: 1576, chatWidth: 788, noteWidth: 788 }],
    ["slide on the chat: no shift", { width: 700, menu: "hidden", focus: "chat" }, { kind: "slide", shift: 0 }],
    ["focus mode on the note", { width: 2000, mode: "focus", menu: "hidden" }, { kind: "focus", mainWidth: 772, rowWidth: 1544, shift: -772, stripWidth: 0, showMenuRight: -40 }],
    ["focus mode on the chat", { width: 500, mode: "focus", focus: "chat" }, { kind: "focus", mainWidth: 500, shift: 0 }],
    ["focus mode, menu absent: shown floating, panel not narrowed", { width: 1000, mode: "focus" }, { mainWidth: 772, menuWidth: 360, sheetOpen: false }],
    ["focus mode, sheet", { width: 1000, mode: "focus", menu: "sheet" }, { menuWidth: 360, sheetOpen: true }],
    ["menu mounted in a window narrower than the menu: zero, not negative", { width: 200 }, { mainWidth: 0, chatWidth: 0, noteWidth: 0, shift: -0 }],
  ])("%s", (_case, input, expected) => {
    expect(computeLayout(input)).toMatchObject(expected);
  });

  // What is off screen is made inert, so these decide what Tab and screen readers can reach.
  it.each<[string, LayoutInput, MainLayout["shown"]]>([
    ["side by side, menu mounted", { width: 1400 }, { chat: true, note: true, menu: true, showMenu: false }],
    ["side by side, menu hidden", { width: 1000, menu: "hidden" }, { chat: true, note: true, menu: false, showMenu: true }],
    ["slide on the note (800 x 600, menu mounted)", { width: 798 }, { chat: false, note: true, menu: true, showMenu: false }],
    ["slide on the chat", { width: 798, focus: "chat", menu: "hidden" }, { chat: true, note: false, menu: false, showMenu: true }],
    ["focus mode on the note, menu hidden", { width: 1400, mode: "focus", menu: "hidden" }, { chat: false, note: true, menu: false, showMenu: false }],
    ["focus mode on the chat, sheet", { width: 1400, mode: "focus", focus: "chat", menu: "sheet" }, { chat: true, note: false, menu: true, showMenu: false }],
  ])("on screen: %s", (_case, input, shown) => {
    expect(computeLayout(input).shown).toEqual(shown);
  });
});
