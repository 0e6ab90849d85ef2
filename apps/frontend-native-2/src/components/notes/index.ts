export { NotesFilterView } from "./notes-filter-view";
export { DisplaySimpleNote, type DisplaySimpleNoteProps } from "./display-simple-note";
export { NoteSelector, type NoteSelectorProps } from "./note-selector";
export { useNoteFilter } from "./note-filter-store";
