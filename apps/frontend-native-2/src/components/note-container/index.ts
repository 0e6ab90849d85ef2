export { EntryTextEditor, type EntryTextEditorProps } from "./entry-text-editor";
export {
  EntryDetailsActions,
  EntryDetailsContainer,
  EntryDetailsDisplay,
  EntryRelations,
  EntryTimestamps,
} from "./entry-relations";
export { entryToMd, noteToMd, type NoteExport } from "./entry-to-md";
