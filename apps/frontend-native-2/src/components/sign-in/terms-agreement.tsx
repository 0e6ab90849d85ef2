import { useId } from "react";
import { Checkbox } from "@/components/ui/checkbox";
import { Button } from "@/components/ui/button";
import { PRIVACY_URL, TOS_URL } from "@/env";
import { logError } from "@/logger";
import { openUrl } from "@/state/shell-commands";

function LegalLink({ url, children }: { url: string; children: string }) {
  return (
    <Button
      type="button"
      variant="link"
      className="h-auto p-0 text-sm"
      onClick={() => openUrl(url).catch(logError("Failed to open link"))}
    >
      {children}
    </Button>
  );
}

/** The sign-up's acceptance of the terms of service and the privacy policy. */
export function TermsAgreement({ checked, onCheckedChange }: { checked: boolean; onCheckedChange(checked: boolean): void }) {
  const id = useId();
  return (
    <div className="flex items-center gap-2 text-sm">
      <Checkbox id={id} checked={checked} onCheckedChange={(value) => onCheckedChange(value === true)} />
      <label htmlFor={id}>
        I agree to the <LegalLink url={TOS_URL}>Terms of Service</LegalLink> and{" "}
        <LegalLink url={PRIVACY_URL}>Privacy Policy</LegalLink>
      </label>
    </div>
  );
}
