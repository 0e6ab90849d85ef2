import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OtpForm } from "@/components/sign-in/otp-form";
import { useSignInState, type SentCode } from "@/components/sign-in/sign-in-state";

const clerk = vi.hoisted(() => ({
  client: {
    signIn: { create: vi.fn(), attemptFirstFactor: vi.fn() },
    signUp: { create: vi.fn(), prepareEmailAddressVerification: vi.fn(), attemptEmailAddressVerification: vi.fn() },
  },
  setActive: vi.fn(),
}));
vi.mock("@clerk/clerk-react", () => ({ useClerk: () => clerk }));

function showCodeForm(sent: SentCode | null) {
  act(() => useSignInState.getState().setState(sent));
  return render(<OtpForm />);
}

const submit = () => screen.getByRole("button", { name: "Submit" }) as HTMLButtonElement;
const codeInput = () => document.querySelector<HTMLInputElement>('input[autocomplete="one-time-code"]')!;

beforeEach(() => {
  window.localStorage.clear();
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  act(() => useSignInState.getState().setState(null));
});

describe("the code form", () => {
  it("for a new user keeps Submit disabled until the terms are ticked", () => {
    showCodeForm({ kind: "sign_up", email: "new@example.com" });
    const terms = screen.getByRole("checkbox");
    expect(terms.getAttribute("aria-checked")).toBe("false");
    expect(submit().disabled).toBe(true);
    fireEvent.click(terms);
    expect(submit().disabled).toBe(false);
  });

  it("for an existing user shows no checkbox and Submit is usable", () => {
    showCodeForm({ kind: "sign_in", email: "known@example.com" });
    expect(screen.queryByRole("checkbox")).toBeNull();
    expect(submit().disabled).toBe(false);
    expect(screen.getByText("known@example.com").tagName).toBe("EM");
  });

  it.each([
    ["letters and digits", ["ab12CD"], "ab12CD"],
    ["a seventh character after six", ["ABC123", "ABC1234"], "ABC123"],
    ["other characters", ["12-34!"], ""],
  ])("takes %s as %j", (_case, typed, kept) => {
    showCodeForm({ kind: "sign_in", email: "known@example.com" });
    for (const value of typed) fireEvent.change(codeInput(), { target: { value } });
    expect(codeInput().value).toBe(kept);
  });

  it("refuses a short code before anything is sent", async () => {
    showCodeForm({ kind: "sign_in", email: "known@example.com" });
    fireEvent.change(codeInput(), { target: { value: "12345" } });
    fireEvent.click(submit());
    expect(await screen.findByText("Your one-time password must be 6 characters.")).toBeTruthy();
    expect(clerk.client.signIn.attemptFirstFactor).not.toHaveBeenCalled();
  });

  it("activates the session of a completed check and remembers the returning user", async () => {
    clerk.client.signIn.attemptFirstFactor.mockResolvedValue({ status: "complete", createdSessionId: "sess_9" });
    showCodeForm({ kind: "sign_in", email: "known@example.com" });
    fireEvent.change(codeInput(), { target: { value: "A1B2C3" } });
    fireEvent.click(submit());
    await waitFor(() => expect(clerk.setActive).toHaveBeenCalledWith({ session: "sess_9" }));
    await waitFor(() => expect(window.localStorage.getItem("useLocalStorage:returning-user")).toBe("true"));
  });

  it("Cancel goes back to the e-mail step", () => {
    showCodeForm({ kind: "sign_in", email: "known@example.com" });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(useSignInState.getState().state).toBeNull();
  });

  it("without a sent code shows the invalid-state screen", () => {
    showCodeForm(null);
    expect(screen.getByText("Invalid state")).toBeTruthy();
  });
});
