import { NOTES_WEB_ORIGIN } from "@sundew/shared-model";
import { noteIdOrUrlToNoteId, objectKindCount, relationNoteCount, searchKindLabel } from "./tool-labels";

describe("objectKindCount", () => {
  const kinds = (...list: string[]) => list.map((kind) => ({ kind }));
  it.each([
    ["no objects", kinds(), ""],
    ["no input", null, ""],
    ["one note", kinds("note"), "Note"],
    ["note, tag, note", kinds("note", "tag", "note"), "Notes (2) and Tag"],
    [
      "two notes, a todo item and a collection",
      kinds("note", "todoitem", "collection", "note"),
      "Notes (2), Todo item and Collection",
    ],
    ["three tags", kinds("tag", "tag", "tag"), "Tags (3)"],
    ["order of first appearance", kinds("collection", "note", "collection"), "Collections (2) and Note"],
    ["todo items", kinds("todoitem", "todoitem"), "Todo items (2)"],
  ])("%s", (_name, objects, text) => {
    expect(objectKindCount(objects)).toBe(text);
  });
});

describe("relationNoteCount", () => {
  it.each([
    ["no operations", [], "0 Notes"],
    ["invalid input", null, "0 Notes"],
    ["three operations on one note", [{ fromId: "a" }, { fromId: "a" }, { fromId: "a" }], "1 Note"],
    ["two notes", [{ fromId: "a" }, { fromId: "b" }, { fromId: "a" }], "2 Notes"],
  ])("%s", (_name, operations, text) => {
    expect(relationNoteCount(operations)).toBe(text);
  });
});

describe("noteIdOrUrlToNoteId", () => {
  it.each([
    ["a bare id is the note id", "co_zNote1", "co_zNote1"],
    ["a canonical note address gives its last segment", `${NOTES_WEB_ORIGIN}/ws/co_zWs/notes/co_zNote1`, "co_zNote1"],
    ["a canonical tag address names no note", `${NOTES_WEB_ORIGIN}/ws/co_zWs/tags/co_zTag1`, null],
    ["extra path after the note id", `${NOTES_WEB_ORIGIN}/ws/co_zWs/notes/co_zNote1/x`, null],
    ["a workspace id with other characters", `${NOTES_WEB_ORIGIN}/ws/co-zWs/notes/co_zNote1`, null],
    ["absent", undefined, null],
    ["empty", "", null],
  ])("%s", (_name, value, noteId) => {
    expect(noteIdOrUrlToNoteId(value)).toBe(noteId);
  });
});

describe("searchKindLabel", () => {
  it.each([
    ["web", "Web"],
    ["pdf", "available PDF's"],
    ["tweet", "Twitter"],
    ["linkedin profile", "LinkedIn profiles"],
    ["research paper", "Research papers"],
    [undefined, "Web"],
    ["unknown", "Web"],
  ])("%s is %s", (kind, label) => {
    expect(searchKindLabel(kind)).toBe(label);
  });
});
