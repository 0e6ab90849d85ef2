import { CheckIcon, CopyIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { logError } from "@/logger";

const CHECK_MS = 1500;

export interface CopyTextButtonProps {
  text: string;
  /** Screen-reader text of the button. */
  description: string;
  iconClassName?: string;
  buttonClassName?: string;
}

/**
 * Copies `text` on pointer press; the check mark shows for 1.5 s, and only
 * once the clipboard has accepted the text.
 */
export function CopyTextButton({ text, description, iconClassName, buttonClassName }: CopyTextButtonProps) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      logError("Failed to copy text")(error);
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), CHECK_MS);
  };

  return (
    <Button variant="ghost" size="icon" className={buttonClassName} onPointerDown={() => void copy()}>
      {copied ? <CheckIcon className={iconClassName} /> : <CopyIcon className={iconClassName} />}
      <span className="sr-only">{description}</span>
    </Button>
  );
}
