import { describe, expect, it } from "vitest";
import { htmlToMd, previewForMd, titleForMd } from "../src/index.ts";
import { captureLogs, messageOf } from "./capture-logs.ts";

const records = captureLogs();

/** A text of `length` characters, with spaces exactly at the given positions. */
function textWithSpacesAt(length: number, spaces: number[]): string {
  const chars = Array.from({ length }, (_, i) => String.fromCharCode(97 + (i % 26)));
  for (const at of spaces) chars[at] = " ";
  return chars.join("");
}

describe("htmlToMd", () => {
  it.each([
    ["a heading in ATX form", "<h1>Title</h1>", "# Title"],
    ["emphasis and strong", "<p><em>a</em> <strong>b</strong></p>", "_a_ **b**"],
    ["a bullet list", "<ul><li>one</li></ul>", "*   one"],
    ["an escaped underscore", "<p>snake_case</p>", "snake\\_case"],
    ["a rule", "<hr>", "* * *"],
    ["an indented code block", "<pre><code>x = 1</code></pre>", "    x = 1"],
  ])("converts %s", (_name, html, md) => {
    expect(htmlToMd(html)).toBe(md);
  });
});

describe("titleForMd", () => {
  const p70at45 = textWithSpacesAt(70, [45]);
  const p70at62 = textWithSpacesAt(70, [20, 30, 62]);
  const word80 = "w".repeat(80);

  it.each([
    ["a level-2 heading then a paragraph", htmlToMd("<h2>Sub</h2><p>Body text here</p>"), "Body text here"],
    ["a level-1 heading after a paragraph", "Intro words\n\n# Real Title", "Real Title"],
    ["an empty level-1 heading", "#\n\nText", ""],
    ["a cut at the colon", "Meeting notes: budget and plans", "Meeting notes"],
    ["a cut at the comma", "Hello, world", "Hello"],
    ["a short paragraph", "Hi", "Hi"],
    ["a space at 45 in a long paragraph", p70at45, p70at45.slice(0, 45)],
    ["a space at 62: cut at the last space of 60", p70at62, p70at62.slice(0, 30)],
    ["one long word", word80, word80.slice(0, 60)],
    ["an underscore, escaped", htmlToMd("<p>my_note</p>"), "my\\_note"],
    ["a paragraph inside a quote does not count", "> quoted\n\nplain", "plain"],
  ])("%s", (_name, md, title) => {
    expect(titleForMd(md)).toBe(title);
    expect(records).toHaveLength(0);
  });

  it.each([
    ["only a bullet list", htmlToMd("<ul><li>item one</li><li>item two</li></ul>")],
    ["a paragraph of one question mark", "?"],
    ["an empty text", ""],
    ["an empty first cut and a short text", ". ok"],
  ])("gives <Note> with one warning for %s", (_name, md) => {
    expect(titleForMd(md)).toBe("<Note>");
    expect(records.map(messageOf)).toEqual(["Could not figure out a title"]);
    expect(records[0].level).toBe("warning");
  });

  it("does not put the note's text into the warning", () => {
    const secret = "- my bank password is hunter2";
    titleForMd(secret);
    expect(JSON.stringify(records[0].properties)).not.toContain("hunter2");
    expect(records[0].properties).toMatchObject({ mdLength: secret.length, tokenTypes: ["list"] });
  });
});

describe("previewForMd", () => {
  const p100 = "x".repeat(100);
  const p101 = "y".repeat(101);
  const longHeading = "# " + "h".repeat(120);

  it.each([
    ["a heading then a paragraph", htmlToMd("<h2>Sub</h2><p>Body text</p>"), "Body text"],
    ["a paragraph of exactly 100 characters", p100, p100],
    ["a paragraph of 101 characters", p101, "y".repeat(100) + "..."],
    ["only a heading", longHeading, "h".repeat(100)],
    ["an underscore, escaped", htmlToMd("<p>a_b</p>"), "a\\_b"],
  ])("%s", (_name, md, preview) => {
    expect(previewForMd(md)).toBe(preview);
    expect(records).toHaveLength(0);
  });

  it.each([
    ["a bullet list", htmlToMd(`<ul><li>${"item ".repeat(40)}</li></ul>`)],
    ["an empty text", ""],
  ])("falls back to the raw first 100 characters for %s, with one warning", (_name, md) => {
    const preview = previewForMd(md);
    expect(preview).toBe(md.slice(0, 100));
    expect(records.map(messageOf)).toEqual(["Could not figure out a preview paragraph"]);
  });

  it("starts a list's preview with its bullet marker and hides the text from the log", () => {
    const md = htmlToMd("<ul><li>private thought</li></ul>");
    expect(previewForMd(md)).toMatch(/^\* {3}private thought/);
    expect(JSON.stringify(records[0].properties)).not.toContain("private");
  });
});
