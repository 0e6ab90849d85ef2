import { describe, expect, it, vi } from "vitest";
import { followSignedInUser } from "@/auth/clerk-analytics";

describe("followSignedInUser", () => {
  it.each([
    [
      "a user with e-mail and name",
      { id: "user_1", fullName: "Ada Lovelace", primaryEmailAddress: { emailAddress: "ada@example.com" } },
      { email: "ada@example.com", fullName: "Ada Lovelace" },
    ],
    ["a user without either", { id: "user_2", fullName: null, primaryEmailAddress: null }, { email: null, fullName: null }],
  ])("identifies %s", (_case, user, properties) => {
    const analytics = { identify: vi.fn(), reset: vi.fn() };
    followSignedInUser(analytics)({ user });
    expect(analytics.identify).toHaveBeenCalledWith(user.id, properties);
    expect(analytics.reset).not.toHaveBeenCalled();
  });

  it.each([
    ["no user", {}],
    ["a null user", { user: null }],
  ])("resets analytics for an event with %s", (_case, event) => {
    const analytics = { identify: vi.fn(), reset: vi.fn() };
    followSignedInUser(analytics)(event);
    expect(analytics.reset).toHaveBeenCalledOnce();
    expect(analytics.identify).not.toHaveBeenCalled();
  });
});
