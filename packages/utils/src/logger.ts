import { createPackageLogger } from "./package-logger.ts";

/** The library logger of @sundew/utils. */
export const logger = createPackageLogger({
  shortName: "utils",
  packageName: "@sundew/utils",
  version: "0.4.77",
});
