import {
  createContext,
  useContext,
  useLayoutEffect,
  useState,
  type ComponentProps,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { Textarea } from "@/components/ui/textarea";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@/components/ui/tooltip";
import { cn } from "@/lib/utils";

interface PromptInputContextValue {
  isLoading: boolean;
  value: string;
  setValue(value: string): void;
  maxHeight: number | string;
  onSubmit?: () => void;
  disabled: boolean;
}

const PromptInputContext = createContext<PromptInputContextValue>({
  isLoading: false,
  value: "",
  setValue: () => undefined,
  maxHeight: 240,
  onSubmit: undefined,
  disabled: false,
});

export function usePromptInput(): PromptInputContextValue {
  return useContext(PromptInputContext);
}

export interface PromptInputProps {
  isLoading?: boolean;
  /** The text; the box keeps its own when not given. */
  value?: string;
  onValueChange?: (value: string) => void;
  /** Tallest the text area grows: pixels, or any CSS length. */
  maxHeight?: number | string;
  onSubmit?: () => void;
  children: ReactNode;
  className?: string;
}

/** A rounded prompt box that hands its text, loading flag and submit to its pieces. */
export function PromptInput({
  isLoading = false,
  value,
  onValueChange,
  maxHeight = 240,
  onSubmit,
  children,
  className,
}: PromptInputProps) {
  const [internalValue, setInternalValue] = useState(value ?? "");
  const setInternal = (next: string) => {
    setInternalValue(next);
    onValueChange?.(next);
  };
  const context: PromptInputContextValue = {
    isLoading,
    value: value ?? internalValue,
    setValue: onValueChange ?? setInternal,
    maxHeight,
    onSubmit,
    disabled: false,
  };
  return (
    <TooltipProvider>
      <PromptInputContext.Provider value={context}>
        <div className={cn("rounded-3xl border border-input bg-background p-2", className)}>{children}</div>
      </PromptInputContext.Provider>
    </TooltipProvider>
  );
}

export type PromptInputTextareaProps = {
  textareaRef: RefObject<HTMLTextAreaElement | null>;
  disableAutosize?: boolean;
} & ComponentProps<typeof Textarea>;

/** The prompt's text area: grows with its text up to the box's limit; Enter submits, Shift+Enter breaks the line. */
export function PromptInputTextarea({
  textareaRef,
  disableAutosize = false,
  className,
  onKeyDown,
  ...props
}: PromptInputTextareaProps) {
  const { value, setValue, maxHeight, onSubmit, disabled } = usePromptInput();

  useLayoutEffect(() => {
    const element = textareaRef.current;
    if (disableAutosize || !element) return;
    element.style.height = "auto";
    element.style.height =
      typeof maxHeight === "number"
        ? `${Math.min(element.scrollHeight, maxHeight)}px`
        : `min(${element.scrollHeight}px, ${maxHeight})`;
  }, [value, maxHeight, disableAutosize, textareaRef]);

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      onSubmit?.();
    }
    onKeyDown?.(event);
  };

  return (
    <Textarea
      ref={textareaRef}
      value={value}
      onChange={(event) => setValue(event.target.value)}
      onKeyDown={handleKeyDown}
      className={cn(
        "min-h-[44px] w-full resize-none border-none bg-transparent text-primary shadow-none outline-none focus-visible:ring-0 focus-visible:ring-offset-0",
        className,
      )}
      rows={1}
      disabled={disabled}
      {...props}
    />
  );
}

/** A row of the prompt's actions. */
export function PromptInputActions({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex items-center gap-2", className)} {...props} />;
}

export type PromptInputActionProps = {
  tooltip: ReactNode;
  children: ReactNode;
  /** Classes of the tooltip's content. */
  className?: string;
  side?: "top" | "bottom" | "left" | "right";
} & ComponentProps<typeof Tooltip>;

/** One action of the prompt: the child with a tooltip. */
export function PromptInputAction({ tooltip, children, className, side = "top", ...props }: PromptInputActionProps) {
  const { disabled } = usePromptInput();
  return (
    <Tooltip {...props}>
      <TooltipTrigger asChild disabled={disabled}>
        {children}
      </TooltipTrigger>
      <TooltipContent side={side} className={className}>
        {tooltip}
      </TooltipContent>
    </Tooltip>
  );
}
