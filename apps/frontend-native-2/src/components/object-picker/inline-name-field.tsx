import { useEffect, useRef, useState, type CSSProperties } from "react";
import { cn } from "@/lib/utils";

export interface InlineNameFieldProps {
  value: string;
  /** Called with the field's text on every keystroke. */
  onChange: (name: string) => void;
  className?: string;
  style?: CSSProperties;
  "aria-label"?: string;
}

/**
 * A text field without a visible border (one shows on hover) that writes every keystroke.
 * It keeps its own text so the caret stays put while the record catches up; a change that
 * arrives from elsewhere replaces the text.
 */
export function InlineNameField({ value, onChange, className, style, ...rest }: InlineNameFieldProps) {
  const [text, setText] = useState(value);
  const written = useRef(value);
  useEffect(() => {
    if (value !== written.current) {
      written.current = value;
      setText(value);
    }
  }, [value]);
  return (
    <input
      type="text"
      value={text}
      aria-label={rest["aria-label"] ?? "Name"}
      onChange={(event) => {
        const next = event.target.value;
        written.current = next;
        setText(next);
        onChange(next);
      }}
      onClick={(event) => event.stopPropagation()}
      className={cn(
        "w-full min-w-0 rounded-md border border-transparent bg-transparent px-1 outline-none hover:border-input focus-visible:border-input",
        className,
      )}
      style={style}
    />
  );
}
