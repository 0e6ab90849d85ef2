export { NoteSelector as NotePicker, type NoteSelectorProps as NotePickerProps } from "@/components/notes/note-selector";
