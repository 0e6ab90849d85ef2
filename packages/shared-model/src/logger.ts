import { createPackageLogger } from "@sundew/utils";

/** The logger of @sundew/shared-model (category ["sundew", "shared-model"]). */
export const logger = createPackageLogger({
  shortName: "shared-model",
  packageName: "@sundew/shared-model",
  version: "0.4.77",
});
