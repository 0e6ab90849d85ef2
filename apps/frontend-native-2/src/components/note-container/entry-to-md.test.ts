import { describe, expect, it } from "vitest";
import { noteToMd, type NoteExportSource } from "./entry-to-md";

const createdAt = Date.UTC(2025, 2, 4, 10, 11, 12, 345);
const note = (over: Partial<NoteExportSource>): NoteExportSource => ({
  html: "",
  createdAt,
  collections: [],
  tags: [],
  todoItems: [],
  files: [],
  ...over,
});

describe("noteToMd", () => {
  it.each([
    [
      "a heading, a tag and a completed todo item",
      note({
        html: "<h1>Weekly sync</h1><p>Agenda</p>",
        tags: ["work"],
        todoItems: [{ name: "Send notes", completed: true }],
      }),
      "weekly_sync.md",
      "---\ntitle: Weekly sync\ncreated_at: '2025-03-04T10:11:12.345Z'\ntags:\n  - work\ntodo_items:\n  - Send notes ✓\n\n---\n# Weekly sync\n\nAgenda",
    ],
    [
      "an empty note",
      note({ html: "<p></p>" }),
      "_note_.md",
      "---\ntitle: <Note>\ncreated_at: '2025-03-04T10:11:12.345Z'\n\n---\n",
    ],
    [
      "a title with a colon and a space",
      note({ html: "<h1>Plan: Q3</h1>" }),
      "plan_q3.md",
      "---\ntitle: 'Plan: Q3'\ncreated_at: '2025-03-04T10:11:12.345Z'\n\n---\n# Plan: Q3",
    ],
    [
      "every list in key order, an open todo item and an empty name",
      note({
        html: "<h1>All</h1>",
        collections: ["Projects", ""],
        tags: ["a", "b"],
        todoItems: [{ name: "Open", completed: false }],
        files: ["report.pdf"],
      }),
      "all.md",
      "---\ntitle: All\ncreated_at: '2025-03-04T10:11:12.345Z'\ncollections:\n  - Projects\n  - ''\ntags:\n  - a\n  - b\ntodo_items:\n  - Open\nfiles:\n  - report.pdf\n\n---\n# All",
    ],
  ])("%s", (_case, source, fileName, md) => {
    expect(noteToMd(source)).toEqual({ fileName, md });
  });
});
