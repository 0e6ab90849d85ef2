import { createPackageLogger } from "@sundew/utils";

/** The package logger of @sundew/shared-tiptap. */
export const logger = createPackageLogger({
  shortName: "shared-tiptap",
  packageName: "@sundew/shared-tiptap",
  version: "0.4.77",
});
