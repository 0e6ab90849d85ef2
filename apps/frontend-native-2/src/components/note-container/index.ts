export { EntryTextEditor, type EntryTextEditorProps } from "./entry-text-editor";
export {
  EntryDetailsActions,
  EntryDetailsContainer,
  EntryDetailsDisplay,
  EntryRelations,
  EntryTimestamps,
} from "@/components/relations/entry-relations";
export { entryToMd, noteToMd, type NoteExport } from "./entry-to-md";
