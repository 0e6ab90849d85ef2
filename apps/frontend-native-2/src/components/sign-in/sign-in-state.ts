import { useLocalStorage } from "@sundew/utils";
import { z } from "zod";
import { create } from "zustand";

export type SignInKind = "sign_in" | "sign_up";

/** Where a code was sent, and whether it is for an existing user or a new one. */
export interface SentCode {
  kind: SignInKind;
  email: string;
}

interface SignInState {
  /** null until a code has been sent. */
  state: SentCode | null;
  setState(state: SentCode | null): void;
}

/** Sign-in progress of this page; not persisted. */
export const useSignInState = create<SignInState>((set) => ({
  state: null,
  setState: (state) => set({ state }),
}));

const ReturningUserSchema = z.boolean();

/** Whether a code was ever entered successfully on this machine ("returning-user"). */
export function useIsReturningUser() {
  return useLocalStorage<boolean>("returning-user", false, ReturningUserSchema);
}

export const EmailFormDataSchema = z.object({ email: z.email() });
export type EmailFormData = z.infer<typeof EmailFormDataSchema>;

export const OTPFormDataSchema = z.object({
  code: z.string().min(6, { message: "Your one-time password must be 6 characters." }),
});
export type OTPFormData = z.infer<typeof OTPFormDataSchema>;
