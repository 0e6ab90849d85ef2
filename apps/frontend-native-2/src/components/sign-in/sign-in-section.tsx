import { SundewTextLogo } from "@/components/sundew-text-logo";
import { EmailForm } from "@/components/sign-in/email-form";
import { OtpForm } from "@/components/sign-in/otp-form";
import { useSignInState } from "@/components/sign-in/sign-in-state";

/** The centred box of the sign-in screen: the logo, then the code form once a code was sent, else the e-mail form. */
export function SignInSection() {
  const codeSent = useSignInState((s) => s.state !== null);
  return (
    <div className="flex h-full w-full items-center justify-center">
      <div className="flex h-[25rem] min-w-[20rem] flex-col items-center gap-6">
        <SundewTextLogo />
        {codeSent ? <OtpForm /> : <EmailForm />}
      </div>
    </div>
  );
}
