import { toast } from "@/components/ui/use-toast";
import { logger } from "@/logger";

interface ClerkApiErrorEntry {
  message?: unknown;
  longMessage?: unknown;
}

/** The authentication service's own message when `error` is one of its API errors, else null. */
export function clerkApiErrorMessage(error: unknown): string | null {
  if (typeof error !== "object" || error === null) return null;
  const candidate = error as { clerkError?: unknown; errors?: unknown; message?: unknown };
  if (candidate.clerkError !== true || !Array.isArray(candidate.errors)) return null;
  const first = candidate.errors[0] as ClerkApiErrorEntry | undefined;
  for (const text of [first?.longMessage, first?.message, candidate.message]) {
    if (typeof text === "string" && text !== "") return text;
  }
  return null;
}

/**
 * Logs the failure at error level and shows the destructive "Error" toast: the service's
 * message for an API error of the authentication service, else `fallback`.
 */
export function reportMaybeClerkErrorToUser(fallback: string) {
  return (error: unknown): void => {
    const serviceMessage = clerkApiErrorMessage(error);
    const message = serviceMessage ?? fallback;
    logger().error(message, serviceMessage ? { error, errorText: String(error) } : { error });
    toast({ title: "Error", description: message, variant: "destructive" });
  };
}
