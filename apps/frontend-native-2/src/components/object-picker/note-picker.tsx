export { NoteSelector as NotePicker, type NoteSelectorProps as NotePickerProps } from "./note-selector.tsx";
