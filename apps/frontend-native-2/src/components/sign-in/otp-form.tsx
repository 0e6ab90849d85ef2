import { useClerk } from "@clerk/clerk-react";
import { zodResolver } from "@hookform/resolvers/zod";
import { REGEXP_ONLY_DIGITS_AND_CHARS } from "input-otp";
import { useState } from "react";
import { useForm } from "react-hook-form";
import { FullContentError } from "@/components/feedback/full-content-error";
import { Spinner } from "@/components/feedback/spinner";
import { reportMaybeClerkErrorToUser } from "@/components/sign-in/report-clerk-error";
import { resendCode, signinWithEmailSubmitCode, type SignInClient } from "@/components/sign-in/sign-in-flow";
import { OTPFormDataSchema, useIsReturningUser, useSignInState, type OTPFormData } from "@/components/sign-in/sign-in-state";
import { TermsAgreement } from "@/components/sign-in/terms-agreement";
import { Button } from "@/components/ui/button";
import { Form, FormControl, FormDescription, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { InputOTP, InputOTPGroup, InputOTPSlot } from "@/components/ui/input-otp";
import { toast } from "@/components/ui/use-toast";

const CODE_SLOTS = [0, 1, 2, 3, 4, 5];

/** Second step: the six-character code, and for a new user the acceptance of the terms. */
export function OtpForm() {
  const clerk = useClerk() as unknown as SignInClient;
  const sent = useSignInState((s) => s.state);
  const setState = useSignInState((s) => s.setState);
  const [isReturningUser, setIsReturningUser] = useIsReturningUser();
  const [termsAccepted, setTermsAccepted] = useState(false);
  const [resending, setResending] = useState(false);
  const form = useForm<OTPFormData>({ resolver: zodResolver(OTPFormDataSchema), defaultValues: { code: "" } });

  if (!sent) return <FullContentError title="Invalid state" />;

  const onSubmit = async ({ code }: OTPFormData) => {
    try {
      await signinWithEmailSubmitCode(clerk, sent.kind, code);
      if (!isReturningUser) setIsReturningUser(true);
    } catch (error) {
      reportMaybeClerkErrorToUser("Failed to signin")(error);
    }
  };

  const onResend = async () => {
    setResending(true);
    try {
      await resendCode(clerk, sent);
      toast({ title: "Code resent" });
    } catch (error) {
      reportMaybeClerkErrorToUser("Failed to resend code")(error);
    } finally {
      setResending(false);
    }
  };

  const submitting = form.formState.isSubmitting;
  const busy = submitting || resending;
  const needsTerms = sent.kind === "sign_up";
  return (
    <Form {...form}>
      <form onSubmit={form.handleSubmit(onSubmit)} className="flex w-full flex-col gap-4">
        <div className="flex flex-col gap-1">
          <h2 className="text-lg font-semibold">Please check your email</h2>
          <p className="text-sm text-muted-foreground">
            We've sent a code to <em>{sent.email}</em>
          </p>
          <Button type="button" variant="ghost" size="xs" className="self-start" disabled={busy} onClick={onResend}>
            Resend code
          </Button>
        </div>
        <FormField
          control={form.control}
          name="code"
          render={({ field }) => (
            <FormItem>
              <FormLabel>One-Time Password</FormLabel>
              <FormControl>
                <InputOTP maxLength={6} pattern={REGEXP_ONLY_DIGITS_AND_CHARS} {...field}>
                  <InputOTPGroup>
                    {CODE_SLOTS.map((index) => (
                      <InputOTPSlot key={index} index={index} />
                    ))}
                  </InputOTPGroup>
                </InputOTP>
              </FormControl>
              <FormDescription>Please enter the one-time password sent to your email.</FormDescription>
              <FormMessage />
            </FormItem>
          )}
        />
        {needsTerms && <TermsAgreement checked={termsAccepted} onCheckedChange={setTermsAccepted} />}
        <Button type="submit" className="w-full" disabled={busy || (needsTerms && !termsAccepted)}>
          {submitting ? <Spinner className="h-4 w-4" /> : "Submit"}
        </Button>
        <Button type="button" variant="outline" className="w-full" disabled={busy} onClick={() => setState(null)}>
          Cancel
        </Button>
      </form>
    </Form>
  );
}
