import { getLogger, type Logger } from "@logtape/logtape";

/** Name and version of a workspace package, as carried on its log records. */
export interface PackageLoggerOptions {
  /** Short name: the logger's category is ["sundew", shortName]. */
  shortName: string;
  /** Full package name, for example "@sundew/utils". */
  packageName: string;
  version: string;
  /** Extra properties put on every record (the application adds `env`). */
  extraProperties?: Record<string, unknown>;
}

/**
 * Returns a `logger()` function for one package: the LogTape logger of the
 * category ["sundew", shortName] carrying `package` = name@version.
 */
export function createPackageLogger(options: PackageLoggerOptions): () => Logger {
  const properties = {
    package: `${options.packageName}@${options.version}`,
    ...options.extraProperties,
  };
  let cached: Logger | undefined;
  return () => {
    cached ??= getLogger(["sundew", options.shortName]).with(properties);
    return cached;
  };
}
