import type { SearcherSnapshot } from "./note-searcher";

// A searcher's snapshot packed into one Blob for the local store. WebKit's local store reads a large structured
// value at about 40 MB/s (a 10,000-note snapshot took 2-3 s) but a Blob, which it keeps as a file, several
// times faster; the packed form also lets the numbers come back as views of one buffer instead of copies.
//
// Layout: a header of 32-bit words (magic, version, the byte length of each section), then the sections: the
// snapshot's fields as JSON, then the memento's parts by kind (numbers, 32-bit integer arrays, counts, string
// lengths, one tag per value, the strings' text). Values are written depth first; each is one tag, and
// - a number takes the next of the numbers;
// - a string the next of the string lengths (UTF-16 code units) and as many characters of the strings' text,
//   which holds them all one after another (as UTF-8);
// - an integer array the next count and as many integers;
// - an array or plain object the next count and as many values (an object's as key, value pairs);
// - a Map the next count and as many key, value pairs.

const MAGIC = 0x53505331;
const VERSION = 1;
const SECTIONS = ["fields", "numbers", "ints", "counts", "stringLengths", "tags", "text"] as const;
const HEADER_BYTES = 4 * (2 + SECTIONS.length);

const enum Tag {
  Null,
  Undefined,
  False,
  True,
  Number,
  String,
  Ints,
  Array,
  Object,
  Map,
}

/** A value the packed form has no place for (the snapshot is then kept as it is). */
export class UnpackableSnapshot extends Error {
  override name = "UnpackableSnapshot";
}

/** A packed snapshot that cannot be read back: cut short, of another version, or not one at all. */
export class DamagedSnapshot extends Error {
  override name = "DamagedSnapshot";
}

const encoder = new TextEncoder();

/** The snapshot in one Blob; its values are copied within this call. Fails on a value of another kind. */
export function packSnapshot(snapshot: SearcherSnapshot): Blob {
  const tags: number[] = [];
  const numbers: number[] = [];
  const counts: number[] = [];
  const ints: Int32Array[] = [];
  let intCount = 0;
  // Encoded in one piece and read back in one piece: a call a string took several times as long.
  const strings: string[] = [];
  const stringLengths: number[] = [];
  const string = (text: string) => {
    strings.push(text);
    stringLengths.push(text.length);
  };
  const value = (part: unknown): void => {
    if (part === null) tags.push(Tag.Null);
    else if (part === undefined) tags.push(Tag.Undefined);
    else if (typeof part === "boolean") tags.push(part ? Tag.True : Tag.False);
    else if (typeof part === "number") {
      tags.push(Tag.Number);
      numbers.push(part);
    } else if (typeof part === "string") {
      tags.push(Tag.String);
      string(part);
    } else if (part instanceof Int32Array) {
      tags.push(Tag.Ints);
      counts.push(part.length);
      // Copied into the packed form before this call returns.
      ints.push(part);
      intCount += part.length;
    } else if (Array.isArray(part)) {
      tags.push(Tag.Array);
      counts.push(part.length);
      for (const item of part) value(item);
    } else if (part instanceof Map) {
      tags.push(Tag.Map);
      counts.push(part.size);
      for (const [key, item] of part) {
        value(key);
        value(item);
      }
    } else if (typeof part === "object" && Object.getPrototypeOf(part) === Object.prototype) {
      const keys = Object.keys(part);
      tags.push(Tag.Object);
      counts.push(keys.length);
      for (const key of keys) {
        tags.push(Tag.String);
        string(key);
        value((part as Record<string, unknown>)[key]);
      }
    } else {
      throw new UnpackableSnapshot(`A searcher snapshot cannot hold a ${Object.prototype.toString.call(part)}`);
    }
  };
  for (const part of snapshot.memento) value(part);

  const fields = encoder.encode(
    JSON.stringify({ updatesSinceRebuild: snapshot.updatesSinceRebuild, derived: snapshot.derived, texts: snapshot.texts, parts: snapshot.memento.length }),
  );
  const text = encoder.encode(strings.join(""));
  const sizes = [fields.byteLength, numbers.length * 8, intCount * 4, counts.length * 4, stringLengths.length * 4, tags.length, text.byteLength];
  const header = new Uint32Array([MAGIC, VERSION, ...sizes]);
  // A few large parts: WebKit registers every part of a Blob on its own, and thousands of them made storing a
  // large snapshot take seconds.
  return new Blob([
    header,
    fields,
    Float64Array.from(numbers),
    joined(ints, intCount),
    Uint32Array.from(counts),
    Uint32Array.from(stringLengths),
    Uint8Array.from(tags),
    text,
  ]);
}

/** The integer arrays one after another in one. */
function joined(arrays: readonly Int32Array[], length: number): Int32Array<ArrayBuffer> {
  const all = new Int32Array(length);
  let at = 0;
  for (const array of arrays) {
    all.set(array, at);
    at += array.length;
  }
  return all;
}

/** Reads a section's items one after another; fails when there are no more. */
class Cursor<T extends ArrayLike<number>> {
  at = 0;
  constructor(readonly items: T) {}
  next(): number {
    if (this.at >= this.items.length) throw new DamagedSnapshot("A packed searcher snapshot ends early");
    return this.items[this.at++]!;
  }
  take(count: number): number {
    if (count > this.items.length - this.at) throw new DamagedSnapshot("A packed searcher snapshot ends early");
    const start = this.at;
    this.at += count;
    return start;
  }
  get done(): boolean {
    return this.at === this.items.length;
  }
}

/**
 * The snapshot packed into `blob`. Its integer arrays are views of one buffer read from the blob. Fails with
 * DamagedSnapshot when the blob does not hold a whole snapshot of this version.
 */
export async function unpackSnapshot(blob: Blob): Promise<SearcherSnapshot> {
  if (blob.size < HEADER_BYTES) throw new DamagedSnapshot("A packed searcher snapshot has no header");
  const header = new Uint32Array(await blob.slice(0, HEADER_BYTES).arrayBuffer());
  if (header[0] !== MAGIC || header[1] !== VERSION) throw new DamagedSnapshot("Not a packed searcher snapshot of this version");
  const sizes = Array.from(header.subarray(2));
  if (HEADER_BYTES + sizes.reduce((sum, size) => sum + size, 0) !== blob.size) {
    throw new DamagedSnapshot("A packed searcher snapshot's sections do not add up to its size");
  }
  let offset = HEADER_BYTES;
  const sections = await Promise.all(
    sizes.map((size) => {
      const start = offset;
      offset += size;
      return blob.slice(start, offset).arrayBuffer();
    }),
  );
  const [fieldBytes, numberBytes, intBytes, countBytes, lengthBytes, tagBytes, textBytes] = sections as [
    ArrayBuffer,
    ArrayBuffer,
    ArrayBuffer,
    ArrayBuffer,
    ArrayBuffer,
    ArrayBuffer,
    ArrayBuffer,
  ];
  for (const [bytes, width] of [[numberBytes, 8], [intBytes, 4], [countBytes, 4], [lengthBytes, 4]] as const) {
    if (bytes.byteLength % width !== 0) throw new DamagedSnapshot("A packed searcher snapshot's section is cut short");
  }
  let fields: { updatesSinceRebuild?: unknown; derived?: SearcherSnapshot["derived"]; texts?: unknown; parts?: unknown };
  try {
    fields = JSON.parse(new TextDecoder().decode(fieldBytes));
  } catch {
    throw new DamagedSnapshot("A packed searcher snapshot's fields cannot be read");
  }
  if (typeof fields.updatesSinceRebuild !== "number" || typeof fields.parts !== "number") {
    throw new DamagedSnapshot("A packed searcher snapshot's fields are missing");
  }

  const numbers = new Cursor(new Float64Array(numberBytes));
  const ints = new Int32Array(intBytes);
  const intCursor = new Cursor(ints);
  const counts = new Cursor(new Uint32Array(countBytes));
  const lengths = new Cursor(new Uint32Array(lengthBytes));
  const tags = new Cursor(new Uint8Array(tagBytes));
  const text = new TextDecoder().decode(textBytes);
  let textAt = 0;
  const string = () => {
    const length = lengths.next();
    if (length > text.length - textAt) throw new DamagedSnapshot("A packed searcher snapshot ends early");
    textAt += length;
    return text.slice(textAt - length, textAt);
  };
  const key = () => {
    if (tags.next() !== Tag.String) throw new DamagedSnapshot("A packed searcher snapshot's object has a key that is not a string");
    return string();
  };
  const value = (): unknown => {
    const tag = tags.next();
    switch (tag) {
      case Tag.Null:
        return null;
      case Tag.Undefined:
        return undefined;
      case Tag.False:
        return false;
      case Tag.True:
        return true;
      case Tag.Number:
        return numbers.next();
      case Tag.String:
        return string();
      case Tag.Ints: {
        const count = counts.next();
        const start = intCursor.take(count);
        return ints.subarray(start, start + count);
      }
      case Tag.Array: {
        const count = counts.next();
        if (count > tags.items.length - tags.at) throw new DamagedSnapshot("A packed searcher snapshot ends early");
        const items: unknown[] = new Array(count);
        for (let i = 0; i < count; i++) items[i] = value();
        return items;
      }
      case Tag.Object: {
        const count = counts.next();
        const object: Record<string, unknown> = {};
        for (let i = 0; i < count; i++) {
          const name = key();
          const item = value();
          // "__proto__" as an own property, not as the object's prototype.
          if (name === "__proto__") Object.defineProperty(object, name, { value: item, enumerable: true, writable: true, configurable: true });
          else object[name] = item;
        }
        return object;
      }
      case Tag.Map: {
        const count = counts.next();
        const map = new Map<unknown, unknown>();
        for (let i = 0; i < count; i++) {
          const mapKey = value();
          map.set(mapKey, value());
        }
        return map;
      }
      default:
        throw new DamagedSnapshot(`A packed searcher snapshot holds an unknown tag ${tag}`);
    }
  };
  const memento: unknown[] = [];
  for (let i = 0; i < fields.parts; i++) memento.push(value());
  if (![numbers, intCursor, counts, lengths, tags].every((cursor) => cursor.done) || textAt !== text.length) {
    throw new DamagedSnapshot("A packed searcher snapshot holds more than its parts");
  }
  const snapshot: SearcherSnapshot = { updatesSinceRebuild: fields.updatesSinceRebuild, memento };
  if (fields.derived !== undefined) snapshot.derived = fields.derived;
  if (fields.texts === "title") snapshot.texts = "title";
  else if (fields.texts !== undefined) throw new DamagedSnapshot("A packed searcher snapshot indexes texts of an unknown kind");
  return snapshot;
}
