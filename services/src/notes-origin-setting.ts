// Imported first by every entry that starts the back end: the shared model reads the origin of object
// identifiers when it loads, so the setting of the web UI's configuration must be in the environment before.
import { webDevNotesOrigin } from "./config.ts";

process.env.NOTES_WEB_ORIGIN = webDevNotesOrigin();
