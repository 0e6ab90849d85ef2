import { describe, expect, it } from "vitest";
import { notePreviewFromHtml } from "@/state/use-note-preview";
import { sameTimestampsToTheHour } from "@/state/use-note-timestamps";

const hour = 60 * 60 * 1000;
const base = Date.UTC(2026, 0, 5, 10, 0, 0);

describe("sameTimestampsToTheHour", () => {
  it.each([
    ["edits within the same hour", [base, base + 5 * 60_000], [base, base + 50 * 60_000], true],
    ["the first edit of a new hour", [base, base + 59 * 60_000], [base, base + hour], false],
    ["another creation time", [base, base], [base + 1, base], false],
    ["both missing update times", [base, undefined], [base, undefined], true],
    ["nothing selected on both sides", null, null, true],
    ["a selection after nothing", null, [base, base], false],
  ] as const)("%s -> %s", (_case, a, b, equal) => {
    expect(sameTimestampsToTheHour(a as never, b as never)).toBe(equal);
  });
});

describe("notePreviewFromHtml", () => {
  it.each([
    ["no note", null, [null, null]],
    ["empty text", "", [null, null]],
    ["an empty paragraph", "<p></p>", [null, null]],
  ] as const)("%s gives nothing", (_case, html, expected) => {
    expect(notePreviewFromHtml(html)).toEqual(expected);
  });

  it("takes the title from the first line and the rest as preview", () => {
    const [title, preview] = notePreviewFromHtml("<h1>Plan</h1><p>Ship the sign-in</p>");
    expect(title).toBe("Plan");
    expect(preview).toContain("Ship the sign-in");
  });
});
