import { createPackageLogger } from "@sundew/utils";
import { toast } from "@/components/ui/use-toast";
import { APP_PACKAGE_NAME, APP_VERSION } from "@/env";

/** The application's logger: category ["sundew", "notes-app"], with `package` and `env` "client". */
export const logger = createPackageLogger({
  shortName: "notes-app",
  packageName: APP_PACKAGE_NAME,
  version: APP_VERSION,
  extraProperties: { env: "client" },
});

/** A rejection handler that logs `message` at level "error" with the error. */
export function logError(message: string): (error: unknown) => void {
  return (error) => {
    logger().error(message, { error });
  };
}

/** Like `logError`, then shows the destructive "Error" toast with the same message. */
export function reportErrorToUser(message: string): (error: unknown) => void {
  const log = logError(message);
  return (error) => {
    log(error);
    toast({ title: "Error", description: message, variant: "destructive" });
  };
}
