import { Entry } from "@sundew/jazz-schema";
import { htmlToMd, parseIdentifier, titleForMd } from "@sundew/utils";
import type { Account } from "jazz-tools";
import { dump } from "js-yaml";

/** What the markdown export of a note is made of. */
export interface NoteExportSource {
  html: string;
  /** Creation time of the note record, in milliseconds. */
  createdAt: number;
  collections: string[];
  tags: string[];
  todoItems: { name: string; completed: boolean }[];
  files: string[];
}

export interface NoteExport {
  fileName: string;
  md: string;
}

/** Marks a completed todo item in the front matter (a space and U+2713). */
const COMPLETED_MARK = " \u2713";

/** The markdown file of a note: YAML front matter between "---" lines, then the body. */
export function noteToMd(source: NoteExportSource): NoteExport {
  const body = htmlToMd(source.html);
  const title = titleForMd(body);
  const frontMatter: Record<string, string | string[]> = {
    title,
    created_at: new Date(source.createdAt).toISOString(),
  };
  const lists: [string, string[]][] = [
    ["collections", source.collections],
    ["tags", source.tags],
    ["todo_items", source.todoItems.map((item) => (item.completed ? item.name + COMPLETED_MARK : item.name))],
    ["files", source.files],
  ];
  for (const [key, values] of lists) if (values.length > 0) frontMatter[key] = values;
  return { fileName: `${parseIdentifier(title)}.md`, md: `---\n${dump(frontMatter)}\n---\n${body}` };
}

const CATCH = { $each: { $onError: "catch" } } as const;

/** Loaded items of a list, holes and failed loads left out. */
function loaded<T extends { $isLoaded: boolean }>(list: readonly (T | null | undefined)[]) {
  return list.filter((item): item is T & { $isLoaded: true } => item?.$isLoaded === true);
}

/** Loads a note with its relations and builds its export; fails with "Entry not found". */
export async function entryToMd(entryId: string, loadAs: Account): Promise<NoteExport> {
  const note = await Entry.load(entryId, {
    loadAs,
    resolve: { text: true, collections: CATCH, tags: CATCH, quests: CATCH, attachments: CATCH },
  });
  if (!note.$isLoaded) throw new Error("Entry not found");
  return noteToMd({
    html: note.text.toString(),
    createdAt: note.$jazz.createdAt,
    collections: loaded(note.collections).map((c) => c.name),
    tags: loaded(note.tags).map((t) => t.name),
    todoItems: loaded(note.quests).map((q) => ({ name: q.name, completed: q.completed })),
    files: loaded(note.attachments).map((a) => a.fileName),
  });
}
