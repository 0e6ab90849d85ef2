export { NotesFilterView } from "./notes-filter-view";
export { DisplaySimpleNote, type DisplaySimpleNoteProps } from "@/components/relations/display-simple-note";
export { NoteSelector, type NoteSelectorProps } from "@/components/object-picker/note-selector";
export { useNoteFilter } from "./note-filter-store";
