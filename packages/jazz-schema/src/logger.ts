import { createPackageLogger } from "@sundew/utils";

/** The logger of @sundew/jazz-schema (category ["sundew", "jazz-schema"]). */
export const logger = createPackageLogger({
  shortName: "jazz-schema",
  packageName: "@sundew/jazz-schema",
  version: "0.4.77",
});
