export { OpenNoteDialog } from "./open-note-dialog";
