import { describe, expect, it } from "vitest";
import {
  capitalizeFirstLetter,
  ensureArray,
  isImageMime,
  newULID,
  nameFromEmail,
  notEmpty,
  objectEntries,
  parseIdentifier,
  splitOnFirst,
  splitOnLast,
  zip,
} from "../src/index.ts";

describe("parseIdentifier", () => {
  it.each([
    ["Café Crème", "cafe_creme"],
    ["Hello World!", "hello_world_"],
    ["2024 Plan", "_plan"],
    ["123", "_"],
    ["日本語", "_"],
    ["  12 Apples & Pears ", "_12_apples_pears_"],
    ["", "_"],
    ["a\u00a0\u2003b", "a_b"],
    ["Ünïcödé--Name", "unicode_name"],
    ["INDIGO Item", "indigo_item"],
  ])("%j gives %j", (name, id) => {
    expect(parseIdentifier(name)).toBe(id);
  });

  it("lower-cases without the locale's rules (no dotless i under Turkish)", () => {
    const original = String.prototype.toLocaleLowerCase;
    // Simulate a Turkish default locale for code that would use it.
    String.prototype.toLocaleLowerCase = function (this: string) {
      return original.call(this, "tr");
    } as typeof original;
    try {
      expect(parseIdentifier("TITLE INDEX")).toBe("title_index");
    } finally {
      String.prototype.toLocaleLowerCase = original;
    }
  });
});

describe("nameFromEmail", () => {
  it.each([
    ["a.b.cooper@x.com", "AB Cooper"],
    ["mary_jane@x.com", "Mary Jane"],
    ["user123@x.com", "User"],
    ["john2doe@x.com", "John Doe"],
    ["dr.jane.smith@x.com", "Dr Jane Smith"],
    ["jr.smith@x.com", "Jr Smith"],
    ["a.b.c@x.com", "A B C"],
    ["ANNA-LISA@x.com", "Anna Lisa"],
    ["123@x.com", "123@x.com"],
    ["@x.com", "@x.com"],
    ["...@x.com", "...@x.com"],
    ["j..r--r.tolkien@x.com", "JRR Tolkien"],
    ["nobody", "Nobody"],
  ])("%s gives %j", (email, name) => {
    expect(nameFromEmail(email)).toBe(name);
  });
});

describe("string helpers", () => {
  it.each([
    ["a/b/c", "/", "a", "b/c"],
    ["abc", "/", "abc", ""],
    ["a::b::c", "::", "a", "b::c"],
  ])("splitOnFirst(%j, %j)", (text, sep, before, after) => {
    expect(splitOnFirst(text, sep)).toEqual([before, after]);
  });

  it.each([
    ["a::b", "::", "a", "b"],
    ["a::b::c", "::", "a::b", "c"],
    ["abc", "::", "abc", ""],
  ])("splitOnLast(%j, %j)", (text, sep, before, after) => {
    expect(splitOnLast(text, sep)).toEqual([before, after]);
  });

  it.each([
    ["hello World", "Hello World"],
    ["", ""],
    ["élan", "Élan"],
  ])("capitalizeFirstLetter(%j)", (text, expected) => {
    expect(capitalizeFirstLetter(text)).toBe(expected);
  });

  it.each([
    ["image/png", true],
    ["image/svg+xml", true],
    ["Image/png", false],
    ["application/pdf", false],
  ])("isImageMime(%j) is %s", (mime, expected) => {
    expect(isImageMime(mime)).toBe(expected);
  });
});

describe("newULID", () => {
  it("gives strictly increasing 26-character Crockford base-32 values", () => {
    const ids = Array.from({ length: 200 }, () => newULID());
    for (const id of ids) expect(id).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);
    expect([...ids].sort()).toEqual(ids);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("collections", () => {
  it("zip keeps only the pairs whose second element is truthy", () => {
    expect(zip([1, 2, 3], ["a", "", "c"])).toEqual([
      [1, "a"],
      [3, "c"],
    ]);
    expect(zip([1, 2], [0, null, "extra"])).toEqual([]);
    expect(zip([1, 2, 3], ["a"])).toEqual([[1, "a"]]);
  });

  it("ensureArray", () => {
    const list = [null];
    expect(ensureArray(list)).toBe(list);
    expect(ensureArray(null)).toEqual([]);
    expect(ensureArray(undefined)).toEqual([]);
    expect(ensureArray(0)).toEqual([0]);
  });

  it("notEmpty filters null and undefined only", () => {
    expect([0, null, "", undefined, false].filter(notEmpty)).toEqual([0, "", false]);
  });

  it("objectEntries lists own enumerable text keys in order", () => {
    const obj = Object.create({ inherited: 1 });
    obj.b = 2;
    obj.a = 1;
    obj[Symbol("s")] = 3;
    expect(objectEntries(obj)).toEqual([
      ["b", 2],
      ["a", 1],
    ]);
  });
});
