import { createPackageLogger } from "@sundew/utils";

/** The package logger: category ["sundew", "detect-programming-language"]. */
export const logger = createPackageLogger({
  shortName: "detect-programming-language",
  packageName: "@sundew/detect-programming-language",
  version: "0.4.77",
});
