import { Clerk } from "@clerk/clerk-js/headless";
import { afterClerkResponse, beforeClerkRequest, frontendApiFromPublishableKey, shellClientAuthorizationStore } from "@/auth/clerk-requests";
import { invoke } from "@/auth/shell-bridge";
import { createShellFetch, routeOriginThrough, type ShellInvoke } from "@/auth/shell-fetch";
import { markStart } from "@/lib/start-marks";

type LogFn = (message: string, properties?: Record<string, unknown>) => void;

/** Where `initClerk` writes what it does. */
export interface InitClerkLogger {
  debug: LogFn;
  info: LogFn;
  warn: LogFn;
  error: LogFn;
}

/** In-app navigation that the client uses instead of moving the page (sign-out among others). */
export interface InitClerkOptions {
  routerPush?: (to: string) => unknown;
  routerReplace?: (to: string) => unknown;
  /** The shell bridge; the page's own by default. */
  invoke?: ShellInvoke;
}

export type LoadedClerk = InstanceType<typeof Clerk>;

let pending: Promise<LoadedClerk> | undefined;

/** The publishable key that the shell's authentication plug-in was built with. */
async function shellPublishableKey(invoke: ShellInvoke): Promise<string> {
  const answer = await invoke<unknown>("plugin:clerk|initialize");
  const key =
    typeof answer === "string"
      ? answer
      : typeof answer === "object" && answer !== null
        ? (answer as { publishableKey?: unknown }).publishableKey
        : undefined;
  if (typeof key !== "string" || key === "") throw new Error("The shell gave no publishable key");
  return key;
}

async function createClerk(options: InitClerkOptions, logger: InitClerkLogger): Promise<LoadedClerk> {
  const shell = options.invoke ?? invoke;
  markStart("auth-start");
  const publishableKey = await shellPublishableKey(shell);
  const frontendApi = frontendApiFromPublishableKey(publishableKey);
  // The SDK calls the global fetch; its own host goes through the shell, everything else is untouched.
  const unroute = routeOriginThrough(`https://${frontendApi}`, createShellFetch(shell));
  try {
    return await loadClerk(publishableKey, shell, options, logger, frontendApi);
  } catch (error) {
    unroute();
    throw error;
  }
}

async function loadClerk(
  publishableKey: string,
  shell: ShellInvoke,
  options: InitClerkOptions,
  logger: InitClerkLogger,
  frontendApi: string,
): Promise<LoadedClerk> {

  const clerk = new Clerk(publishableKey);
  const store = shellClientAuthorizationStore(shell);
  clerk.__unstable__onBeforeRequest(beforeClerkRequest(store));
  clerk.__unstable__onAfterResponse(afterClerkResponse(store));

  const navigate = (kind: string) => (to: string) => logger.debug("Authentication client navigation", { kind, to });
  const routerPush = options.routerPush ?? navigate("push");
  const routerReplace = options.routerReplace ?? navigate("replace");
  logger.debug("Loading authentication client", { frontendApi });
  markStart("auth-load");
  await clerk.load({
    standardBrowser: false,
    telemetry: false,
    // Without this the SDK answers a failed request with null whenever it thinks it is offline or
    // driven by automation, and a sign-in step that never reached the service would look done.
    experimental: { rethrowOfflineNetworkErrors: true },
    routerPush: (to: string) => routerPush(to),
    routerReplace: (to: string) => routerReplace(to),
  });
  markStart("auth-loaded");
  logger.info("Authentication client loaded", { signedIn: clerk.user != null });
  return clerk;
}

/**
 * Starts the page's one authentication client through the shell: requests through
 * the shell's HTTP plug-in without cookies, the client authorization value kept
 * by the shell so that the sign-in survives restarts, the SDK in its non-browser mode.
 * Calling it again returns the same client; after a failure the next call tries again.
 */
export function initClerk(options: InitClerkOptions, logger: InitClerkLogger): Promise<LoadedClerk> {
  if (!pending) {
    pending = createClerk(options, logger).catch((error: unknown) => {
      pending = undefined;
      throw error;
    });
  }
  return pending;
}
