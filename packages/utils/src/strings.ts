import { monotonicFactory, type ULIDFactory } from "ulidx";

let ulidFactory: ULIDFactory | undefined;

/** A new ULID from the page-wide monotonic generator (strictly increasing). */
export function newULID(): string {
  ulidFactory ??= monotonicFactory();
  return ulidFactory();
}

export function isString(value: unknown): value is string {
  return typeof value === "string";
}

/**
 * A name reduced to a lower-case identifier of ASCII letters, digits and "_"
 * (accents dropped, white space and other characters turned into "_").
 */
export function parseIdentifier(name: string): string {
  const id = name
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/\s+/gu, "_")
    .replace(/^[0-9]+/, "")
    .replace(/[^A-Za-z0-9_]/g, "_")
    .replace(/_+/g, "_")
    // Locale-independent: only ASCII letters are left, and a locale's rules
    // (Turkish "I" -> dotless i) would bring non-ASCII letters back.
    .toLowerCase();
  return id === "" ? "_" : id;
}

export function capitalizeFirstLetter(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function splitOnFirst(text: string, separator: string): [string, string] {
  const at = text.indexOf(separator);
  if (at < 0) return [text, ""];
  return [text.slice(0, at), text.slice(at + separator.length)];
}

export function splitOnLast(text: string, separator: string): [string, string] {
  const at = text.lastIndexOf(separator);
  if (at < 0) return [text, ""];
  return [text.slice(0, at), text.slice(at + separator.length)];
}

function capitalizeWord(word: string): string {
  return word.charAt(0).toUpperCase() + word.slice(1).toLowerCase();
}

/** A display name guessed from an e-mail address's local part. */
export function nameFromEmail(email: string): string {
  const [localPart] = splitOnFirst(email, "@");
  if (localPart === "") return email;
  const pieces = localPart.split(/[._-]+/).filter((p) => p !== "" && !/^[0-9]+$/.test(p));
  if (pieces.length === 0) return email;
  const fragments = pieces.flatMap((p) => p.split(/[0-9]+/)).filter((f) => f !== "");
  if (fragments.length === 0) return email;

  const last = fragments[fragments.length - 1];
  const leading = fragments.slice(0, -1);
  if (fragments.length > 2 && leading.every((f) => f.length <= 2) && last.length > 2) {
    return `${leading.join("").toUpperCase()} ${capitalizeWord(last)}`;
  }
  return fragments.map((f) => (f.length === 1 ? f.toUpperCase() : capitalizeWord(f))).join(" ");
}

export function isImageMime(mime: string): boolean {
  return mime.startsWith("image/");
}
