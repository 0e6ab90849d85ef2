/** The parts of a signed-in user that analytics is told about. */
export interface AnalyticsUser {
  id: string;
  fullName?: string | null;
  primaryEmailAddress?: { emailAddress: string } | null;
}

/** The analytics calls that follow the sign-in state. */
export interface IdentityAnalytics {
  identify(id: string, properties: { email: string | null; fullName: string | null }): void;
  reset(): void;
}

/** A client listener: identify the user on every event that carries one, reset analytics otherwise. */
export function followSignedInUser(analytics: IdentityAnalytics) {
  return ({ user }: { user?: AnalyticsUser | null }) => {
    if (user) {
      analytics.identify(user.id, {
        email: user.primaryEmailAddress?.emailAddress ?? null,
        fullName: user.fullName ?? null,
      });
    } else {
      analytics.reset();
    }
  };
}
