import { Query, SearcherFactory } from "@m31coding/fuzzy-search";
import { htmlToMd, titleForMd } from "@sundew/utils";

/** One note as the open-note search indexes it. */
export interface NoteObjInIndex {
  id: string;
  title: string;
  content: string;
}

/** A note as read from the workspace. */
export interface IndexableNote {
  id: string;
  deleted: boolean;
  html: string;
}

export type NoteSearch = (text: string) => NoteObjInIndex[];

/** Rows for the empty search text: the newest notes. */
export const EMPTY_QUERY_ROWS = 50;
/** Most rows a search text yields. */
export const QUERY_ROWS = 20;

/** The index entries of the live, non-empty notes, in the given order (newest first). */
export function indexEntriesForNotes(notes: readonly IndexableNote[]): NoteObjInIndex[] {
  return notes.flatMap((note) => {
    if (note.deleted) return [];
    const content = htmlToMd(note.html);
    if (content.trim() === "") return [];
    return [{ id: note.id, title: titleForMd(content), content }];
  });
}

/** A fuzzy search over the entries, each indexed under its title, then its content. */
export function createNoteSearch(entries: readonly NoteObjInIndex[]): NoteSearch {
  const searcher = SearcherFactory.createDefaultSearcher<NoteObjInIndex, string>();
  searcher.indexEntities(
    [...entries],
    (entry) => entry.id,
    (entry) => [entry.title, entry.content],
  );
  return (text) => {
    if (text === "") return searcher.getEntities().slice(0, EMPTY_QUERY_ROWS);
    return searcher.getMatches(new Query(text, QUERY_ROWS)).matches.map((match) => match.entity);
  };
}
