import { NOTES_WEB_ORIGIN } from "@sundew/shared-model";
import { tryCatch } from "@sundew/utils";

const SEARCH_KIND_LABELS: Record<string, string> = {
  web: "Web",
  answer: "Answer",
  company: "Company",
  "similar sites": "Similar sites",
  "research paper": "Research papers",
  news: "News",
  pdf: "available PDF's",
  github: "GitHub",
  tweet: "Twitter",
  "personal site": "Personal sites",
  "linkedin profile": "LinkedIn profiles",
  "financial report": "Financial reports",
};

/** The label of a web search kind or category; "Web" when there is none. */
export function searchKindLabel(kind: string | null | undefined): string {
  return (kind && SEARCH_KIND_LABELS[kind]) || "Web";
}

const OBJECT_KIND_NAMES: Record<string, [one: string, many: string]> = {
  note: ["Note", "Notes"],
  todoitem: ["Todo item", "Todo items"],
  tag: ["Tag", "Tags"],
  collection: ["Collection", "Collections"],
};

/** Joins names as "a", "a and b", "a, b and c". */
function joinNames(names: string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** How many objects of each kind, in the order of first appearance: "Notes (2) and Tag". */
export function objectKindCount(objects: readonly { kind: string }[] | null | undefined): string {
  const counts = new Map<string, number>();
  for (const { kind } of objects ?? []) counts.set(kind, (counts.get(kind) ?? 0) + 1);
  const names = [...counts].map(([kind, count]) => {
    const [one, many] = OBJECT_KIND_NAMES[kind] ?? [kind, kind];
    return count === 1 ? one : `${many} (${count})`;
  });
  return joinNames(names);
}

/** The number of distinct notes that relation operations start from: "1 Note", "3 Notes". */
export function relationNoteCount(operations: readonly { fromId: string }[] | null | undefined): string {
  const count = new Set((operations ?? []).map((operation) => operation.fromId)).size;
  return `${count} ${count === 1 ? "Note" : "Notes"}`;
}

const NOTE_URL_PREFIX = `${NOTES_WEB_ORIGIN}/ws/`;
const NOTE_URL_TAIL = /^[A-Za-z0-9_]+\/notes\/([A-Za-z0-9_]+)$/;

/** The note id named by a bare id or a canonical note address; fails for any other address. */
function noteIdFrom(value: string): string {
  if (!value.startsWith(NOTE_URL_PREFIX)) return value;
  const match = NOTE_URL_TAIL.exec(value.slice(NOTE_URL_PREFIX.length));
  if (!match) throw new Error("Invalid note URL");
  return match[1];
}

/** The note id of a tool's note reference, or null when there is none or it names something else. */
export function noteIdOrUrlToNoteId(value: string | null | undefined): string | null {
  if (!value) return null;
  const parsed = tryCatch(() => noteIdFrom(value));
  return parsed.error ? null : parsed.result;
}
