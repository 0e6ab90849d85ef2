import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { expect, it } from "vitest";
import { webDevNotesOrigin } from "../src/config.ts";

const run = promisify(execFile);

// The back end's process, as the launcher and the end-to-end harness start it: the setting module first, then
// the shared model. A different origin in the environment would make identifiers the page refuses.
it("the back end forms identifiers under the web configuration's origin, whatever its environment says", async () => {
  const { stdout } = await run(process.execPath, ["--import", "tsx", "test/support/print-object-id.ts"], {
    cwd: new URL("..", import.meta.url).pathname,
    env: { ...process.env, NOTES_WEB_ORIGIN: "https://elsewhere.example" },
  });
  expect(webDevNotesOrigin()).toBe("https://notes.sundew.localhost");
  expect(stdout.trim()).toBe("https://notes.sundew.localhost/ws/co_zW/notes/co_zN");
  // A fresh process on a loaded machine takes a while to load the shared model.
}, 120_000);
