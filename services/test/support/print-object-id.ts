// Loads the shared model as the launcher does (the origin setting first) and prints an identifier it forms.
import "../../src/notes-origin-setting.ts";
import { sdObjectId } from "@sundew/shared-model";

console.log(sdObjectId("co_zW", "notes", "co_zN"));
