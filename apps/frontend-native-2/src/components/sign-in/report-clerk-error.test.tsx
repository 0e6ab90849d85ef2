import type { LogRecord } from "@logtape/logtape";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { clerkApiErrorMessage, reportMaybeClerkErrorToUser } from "@/components/sign-in/report-clerk-error";
import { Toaster } from "@/components/ui/toaster";

const apiError = (errors: object[], message = "api") => Object.assign(new Error(message), { clerkError: true, errors });

describe("clerkApiErrorMessage", () => {
  it.each([
    ["the long message of an API error", apiError([{ message: "short", longMessage: "Incorrect code" }]), "Incorrect code"],
    ["the message when there is no long one", apiError([{ message: "Too many attempts" }]), "Too many attempts"],
    ["the error's own message without entries", apiError([], "Unprocessable"), "Unprocessable"],
    ["nothing for a plain error", new Error("boom"), null],
    ["nothing for a string", "boom", null],
    ["nothing for an error with errors but no marker", Object.assign(new Error("x"), { errors: [{ message: "y" }] }), null],
  ])("gives %s", (_case, error, expected) => {
    expect(clerkApiErrorMessage(error)).toBe(expected);
  });
});

describe("reportMaybeClerkErrorToUser", () => {
  const records: LogRecord[] = [];
  beforeEach(() => startLogCapture(records));
  afterEach(() => {
    stopLogCapture();
    cleanup();
  });

  it.each([
    ["the service's message for an API error", apiError([{ longMessage: "Incorrect code" }]), "Incorrect code"],
    ["the fallback for any other error", new TypeError("network down"), "Failed to signin"],
  ])("shows %s in the Error toast and logs it at error level", async (_case, error, text) => {
    render(<Toaster />);
    act(() => reportMaybeClerkErrorToUser("Failed to signin")(error));
    expect(await screen.findByText("Error")).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    const record = records.find((r) => messageOf(r) === text);
    expect(record?.level).toBe("error");
    expect(record?.properties.error).toBe(error);
  });
});
