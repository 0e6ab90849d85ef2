import { render, screen } from "@testing-library/react";
import { AuthSecretStorage } from "jazz-tools";
import type { ComponentType } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const clerk = vi.hoisted(() => ({ state: { isLoaded: false, user: null as object | null } }));
vi.mock("@clerk/clerk-react", () => ({ useUser: () => clerk.state }));
vi.mock("@/components/sign-in/sign-in-section", () => ({ SignInSection: () => <p>sign in here</p> }));
vi.mock("@/components/app-shell/app-min-shells", () => ({ AppLoggedOutMinShell: ({ children }: { children: unknown }) => children }));

const { Route } = await import("./signin");
// The route's component is loaded on first use: loaded here, before the tests draw it.
const SignInScreen = Route.options.component as ComponentType & { preload?: () => Promise<void> };
await SignInScreen.preload?.();
const key = new AuthSecretStorage().getStorageKey();
const secret = JSON.stringify({ accountID: "co_zEarlier", accountSecret: "sealerSecret_z/signerSecret_z", provider: "clerk" });

describe("the sign-in screen and the sync account's secret left on the computer", () => {
  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem(key, secret);
  });

  it("drops it once the authentication client has loaded and nobody is signed in", async () => {
    clerk.state = { isLoaded: true, user: null };
    render(<SignInScreen />);
    await screen.findByText("sign in here");
    expect(localStorage.getItem(key)).toBeNull();
  });

  it("keeps it while the authentication client is still loading (the user may be signed in)", async () => {
    clerk.state = { isLoaded: false, user: null };
    render(<SignInScreen />);
    await screen.findByText("sign in here");
    expect(localStorage.getItem(key)).toBe(secret);
  });
});
