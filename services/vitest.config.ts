import { defineProject } from "vitest/config";
import { webDevNotesOrigin } from "./src/config.ts";

export default defineProject({
  test: {
    name: "services",
    environment: "node",
    include: ["test/**/*.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // The back end under test forms identifiers under the origin the page is built with.
    env: { NOTES_WEB_ORIGIN: webDevNotesOrigin() },
  },
});
