import { Query, SearcherFactory, SuffixArray } from "@m31coding/fuzzy-search";
import { describe, expect, it } from "vitest";
import { buildSuffixArray, installSuffixArrayBuilder } from "./suffix-array";

// The library's own construction, kept before any test installs ours in its place.
const libraryArray = SuffixArray.create.bind(SuffixArray);

/** The suffix array by its definition: every start, ordered by comparing the suffixes' code units. */
function bySorting(text: string): number[] {
  const starts = Array.from({ length: text.length }, (_, i) => i);
  return starts.sort((a, b) => {
    const x = text.slice(a);
    const y = text.slice(b);
    return x < y ? -1 : x > y ? 1 : 0;
  });
}

/** A small deterministic pseudo-random sequence, so a failure can be replayed. */
function randomSequence(seed: number) {
  let state = seed;
  return (below: number) => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state % below;
  };
}

describe("buildSuffixArray", () => {
  it.each([
    ["an empty text", ""],
    ["one character", "a"],
    ["two characters, falling", "ba"],
    ["one repeated character", "aaaaaaa"],
    ["a text that is a prefix of itself shifted (banana)", "banana"],
    ["a period of two", "abababababab"],
    ["separators around terms, as the searcher joins them", "$meeting$meeting notes$meet$"],
    ["characters beyond the basic plane and accents", "a😀b😀a\u0301😀"],
    ["the highest code unit next to the lowest", "\uffff\u0000\uffff\u0000\u0000"],
  ])("orders the suffixes of %s", (_case, text) => {
    expect(Array.from(buildSuffixArray(text))).toEqual(bySorting(text));
  });

  it("gives the fuzzy-search library's own array for random texts of few letters", () => {
    const random = randomSequence(7);
    const letters = ["a", "b", "$", " ", "é", "😀"];
    for (let round = 0; round < 300; round++) {
      const alphabet = letters.slice(0, 1 + random(letters.length));
      const text = Array.from({ length: random(80) }, () => alphabet[random(alphabet.length)]).join("");
      expect(Array.from(buildSuffixArray(text)), JSON.stringify(text)).toEqual(Array.from(libraryArray(text)));
    }
  });

  it("gives the library's array for a text of long repeated phrases", () => {
    const phrase = "weekly sync agenda budget review ";
    const text = `$${Array.from({ length: 40 }, (_, i) => `${phrase.repeat(1 + (i % 3))}note ${i % 7}`).join("$")}$`;
    expect(Array.from(buildSuffixArray(text))).toEqual(Array.from(libraryArray(text)));
  });
});

describe("installSuffixArrayBuilder", () => {
  it("leaves every search answering as it did with the library's own construction", () => {
    const notes = [
      ["weekly", "Weekly sync", "Weekly sync\n\nTalk about the meeting room and the budget"],
      ["meeting", "Meeting", "Meeting"],
      ["notes", "Meeting notes from Monday", "Meeting notes from Monday\n\nmeeting meeting meeting agenda"],
      ["budget", "Budget 2024", "Budget 2024\n\nreview of the budget plan 42, 43 and 420"],
      ["accents", "Café crème", "Café crème\n\nnaïve façade, Æsir"],
    ].map(([id, title, content]) => ({ id: id!, title: title!, content: content! }));
    const answers = () => {
      const searcher = SearcherFactory.createDefaultSearcher<(typeof notes)[number], string>();
      searcher.indexEntities(notes, (note) => note.id, (note) => [note.title, note.content]);
      return ["meet", "meetign", "budget plan", "42", "cafe", "aesir", "e", "room", "zzz"].map((text) =>
        searcher.getMatches(new Query(text, 20)).matches.map((match) => [match.entity.id, match.quality, match.matchedString]),
      );
    };
    const before = answers();
    installSuffixArrayBuilder();
    expect(SuffixArray.create).toBe(buildSuffixArray);
    expect(answers()).toEqual(before);
    expect(before.flat().length).toBeGreaterThan(10);
  });
});
