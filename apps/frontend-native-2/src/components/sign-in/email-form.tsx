import { useClerk } from "@clerk/clerk-react";
import { zodResolver } from "@hookform/resolvers/zod";
import { useForm } from "react-hook-form";
import { Spinner } from "@/components/feedback/spinner";
import { reportMaybeClerkErrorToUser } from "@/components/sign-in/report-clerk-error";
import { signinWithEmail, type SignInClient } from "@/components/sign-in/sign-in-flow";
import { EmailFormDataSchema, useIsReturningUser, useSignInState, type EmailFormData } from "@/components/sign-in/sign-in-state";
import { Button } from "@/components/ui/button";
import { Form, FormControl, FormDescription, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { Input } from "@/components/ui/input";
import { logger } from "@/logger";

/** First step: the e-mail address to which the one-time code goes. */
export function EmailForm() {
  const clerk = useClerk() as unknown as SignInClient;
  const setState = useSignInState((s) => s.setState);
  const [isReturningUser] = useIsReturningUser();
  const form = useForm<EmailFormData>({ resolver: zodResolver(EmailFormDataSchema), defaultValues: { email: "" } });

  const onSubmit = async ({ email }: EmailFormData) => {
    logger().info("Signing in with email");
    try {
      setState(await signinWithEmail(clerk, email));
    } catch (error) {
      reportMaybeClerkErrorToUser("Failed to signin")(error);
    }
  };

  const submitting = form.formState.isSubmitting;
  return (
    <Form {...form}>
      <form onSubmit={form.handleSubmit(onSubmit)} className="flex w-full flex-col gap-4">
        <FormField
          control={form.control}
          name="email"
          render={({ field }) => (
            <FormItem>
              <FormLabel>Email</FormLabel>
              <FormControl>
                <Input placeholder="Email" autoComplete="email" {...field} />
              </FormControl>
              <FormDescription>
                {isReturningUser ? "Sign in using email code" : "Sign up using email code"}
              </FormDescription>
              <FormMessage />
            </FormItem>
          )}
        />
        <Button type="submit" disabled={submitting}>
          {submitting ? <Spinner className="h-4 w-4" /> : "Send email code"}
        </Button>
      </form>
    </Form>
  );
}
