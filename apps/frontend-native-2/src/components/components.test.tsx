import type { LogRecord } from "@logtape/logtape";
import { startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { zodResolver } from "@hookform/resolvers/zod";
import { useEffect } from "react";
import { useForm } from "react-hook-form";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import { CopyTextButton } from "@/components/ui/copy-text-button";
import { FullContentError } from "@/components/feedback/full-content-error";
import { ShortcutStringDisplay } from "@/components/shortcut-display";
import { DropdownModeToggle } from "@/components/theme/dropdown-mode-toggle";
import { useTheme } from "@/components/theme/use-theme";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { Form, FormControl, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { InputOTP, InputOTPGroup, InputOTPSlot } from "@/components/ui/input-otp";
import { getShellOsStyles } from "@/lib/shell-os-styles";
import { cn } from "@/lib/utils";

const records: LogRecord[] = [];

beforeEach(() => startLogCapture(records));
afterEach(() => {
  stopLogCapture();
  window.localStorage.clear();
  document.documentElement.classList.remove("dark");
});

describe("cn", () => {
  it.each([
    [["px-2", "px-4"], "px-4"],
    [[false, "text-sm"], "text-sm"],
    [["a", undefined, { b: true, c: false }, ["d"]], "a b d"],
  ] as [Parameters<typeof cn>, string][])("cn(%j) is %j", (inputs, out) => {
    expect(cn(...inputs)).toBe(out);
  });
});

describe("Button", () => {
  it("with asChild renders the anchor itself with the button's classes", () => {
    const { container } = render(
      <Button asChild variant="outline" className="px-9">
        <a href="/x">Go</a>
      </Button>,
    );
    expect(container.children).toHaveLength(1);
    const anchor = container.firstElementChild!;
    expect(anchor.tagName).toBe("A");
    expect(anchor.className).toContain("border-input");
    expect(anchor.className).toContain("px-9");
    expect(anchor.className).not.toContain("px-4");
  });
});

describe("Form", () => {
  const schema = z.object({ name: z.string().min(1, "Name is required") });

  function NameForm({ validateOnMount = false }: { validateOnMount?: boolean }) {
    const form = useForm<z.infer<typeof schema>>({ resolver: zodResolver(schema), defaultValues: { name: "" } });
    useEffect(() => {
      if (validateOnMount) void form.trigger();
    }, [form, validateOnMount]);
    return (
      <Form {...form}>
        <FormField
          control={form.control}
          name="name"
          render={({ field }) => (
            <FormItem>
              <FormLabel>Name</FormLabel>
              <FormControl>
                <input data-testid="control" {...field} />
              </FormControl>
              <FormMessage data-testid="message" />
            </FormItem>
          )}
        />
      </Form>
    );
  }

  it("renders no message without an error or children, and ties label to control", () => {
    render(<NameForm />);
    expect(screen.queryByTestId("message")).toBeNull();
    const control = screen.getByTestId("control");
    expect(control.id).toMatch(/-form-item$/);
    expect(screen.getByText("Name").getAttribute("for")).toBe(control.id);
    expect(control.getAttribute("aria-invalid")).toBe("false");
    expect(control.getAttribute("aria-describedby")).toBe(`${control.id}-description`);
  });

  it("shows the field error and describes the control by it", async () => {
    render(<NameForm validateOnMount />);
    const message = await screen.findByTestId("message");
    expect(message.textContent).toBe("Name is required");
    const control = screen.getByTestId("control");
    expect(control.getAttribute("aria-invalid")).toBe("true");
    expect(control.getAttribute("aria-describedby")).toBe(`${control.id}-description ${message.id}`);
    expect(message.id).toBe(`${control.id}-message`);
  });
});

describe("InputOTPSlot", () => {
  it("renders nothing for an index beyond the code length", () => {
    render(
      <InputOTP maxLength={2} value="4">
        <InputOTPGroup>
          <InputOTPSlot index={0} data-testid="slot-0" />
          <InputOTPSlot index={5} data-testid="slot-5" />
        </InputOTPGroup>
      </InputOTP>,
    );
    expect(screen.getByTestId("slot-0").textContent).toBe("4");
    expect(screen.queryByTestId("slot-5")).toBeNull();
  });
});

describe("ShortcutStringDisplay", () => {
  it.each(["cmdorctrl+shift+u", "cmdorctrl+n", "cmd+esc"].map((s, i) => [s, ["⌘⇧U", "⌘N", "⌘Esc"][i]]))(
    "%j shows %j (macOS symbols everywhere)",
    (shortcut, symbols) => {
      render(<ShortcutStringDisplay shortcutStr={shortcut} />);
      expect(document.querySelector("kbd")!.textContent).toBe(symbols);
      expect(records).toHaveLength(0);
    },
  );

  it("shows 'Invalid shortcut' and logs one error for an unparsable string", () => {
    render(<ShortcutStringDisplay shortcutStr="ctrl+plus" />);
    expect(screen.getByText("Invalid shortcut")).toBeTruthy();
    expect(document.querySelector("kbd")).toBeNull();
    expect(records.map((r) => [r.level, r.message[0]])).toEqual([["error", "Failed to parse shortcut"]]);
    expect((records[0].properties.error as Error).message).toBe("Invalid key: plus");
  });
});

describe("CopyTextButton", () => {
  afterEach(() => vi.useRealTimers());

  function stubClipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  }

  it("copies on pointer press and shows the check for 1.5 s", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => {});
    stubClipboard(writeText);
    const { container } = render(<CopyTextButton text="secret-link" description="Copy link" />);
    const button = screen.getByRole("button", { name: "Copy link" });
    await act(async () => {
      fireEvent.pointerDown(button);
    });
    expect(writeText).toHaveBeenCalledWith("secret-link");
    expect(container.querySelector(".lucide-check")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1499));
    expect(container.querySelector(".lucide-check")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(container.querySelector(".lucide-check")).toBeNull();
    expect(container.querySelector(".lucide-copy")).not.toBeNull();
  });

  it("shows no check when the clipboard refuses, and logs the failure without the text", async () => {
    stubClipboard(() => Promise.reject(new DOMException("denied", "NotAllowedError")));
    const { container } = render(<CopyTextButton text="secret-link" description="Copy link" />);
    await act(async () => {
      fireEvent.pointerDown(screen.getByRole("button", { name: "Copy link" }));
    });
    expect(container.querySelector(".lucide-check")).toBeNull();
    expect(records.map((r) => r.message[0])).toEqual(["Failed to copy text"]);
    expect(JSON.stringify(records[0].properties)).not.toContain("secret-link");
  });

  it("does nothing on a plain click without a press", () => {
    const writeText = vi.fn(async () => {});
    stubClipboard(writeText);
    render(<CopyTextButton text="t" description="Copy" />);
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    expect(writeText).not.toHaveBeenCalled();
  });
});

describe("FullContentError", () => {
  it("shows the defaults and no button without onAction, whatever actionText says", () => {
    render(<FullContentError actionText="Retry now" />);
    expect(screen.getByText("An error occurred")).toBeTruthy();
    expect(screen.getByText("We're sorry, but something went wrong. Our team has been notified.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("shows the action button when onAction is given", () => {
    const onAction = vi.fn();
    render(<FullContentError onAction={onAction} />);
    fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(onAction).toHaveBeenCalledTimes(1);
  });

  it("lets the macOS corner class win over the default corners", () => {
    const { container } = render(<FullContentError className={getShellOsStyles("macos")} />);
    const root = container.firstElementChild!;
    expect(root.className).toContain("rounded-xl");
    expect(root.className).not.toContain("rounded-md");
  });
});

describe("theme", () => {
  it.each([
    [undefined, "dark", true],
    ['"light"', "light", false],
    ['"blue"', "dark", true],
    ["not json", "dark", true],
  ])("stored %s gives %s", (stored, theme, darkClass) => {
    if (stored !== undefined) window.localStorage.setItem("useLocalStorage:theme", stored);
    const { result } = renderHook(() => useTheme());
    expect(result.current[0]).toBe(theme);
    expect(document.documentElement.classList.contains("dark")).toBe(darkClass);
  });

  it("choosing the item in the dark theme stores light, removes the class and then reads Set Dark", async () => {
    render(
      <DropdownMenu open>
        <DropdownMenuTrigger>menu</DropdownMenuTrigger>
        <DropdownMenuContent>
          <DropdownModeToggle />
        </DropdownMenuContent>
      </DropdownMenu>,
    );
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    const item = await screen.findByRole("menuitem", { name: "Set Light" });
    act(() => item.click());
    expect(window.localStorage.getItem("useLocalStorage:theme")).toBe('"light"');
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    expect(screen.getByRole("menuitem", { name: "Set Dark" })).toBeTruthy();
  });

  it("every user of the theme sees a change made by another", () => {
    const a = renderHook(() => useTheme());
    const b = renderHook(() => useTheme());
    act(() => a.result.current[1]("light"));
    expect(b.result.current[0]).toBe("light");
  });
});
