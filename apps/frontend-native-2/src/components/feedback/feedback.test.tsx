import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { AuthLoading, FullContentLoading } from "@/components/feedback/full-content-loading";
import { GenericAppLoading } from "@/components/feedback/generic-app-loading";
import { Loading, LoadingOverlay } from "@/components/feedback/loading";
import { Spinner } from "@/components/feedback/spinner";
import { SdCollectionIcon, SdNoteIcon, SdTagIcon, SdTodoIcon, SdUserIcon } from "@/components/object-icons";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import {
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { DRAG_REGION_ATTRIBUTE } from "@/lib/drag-region";
import { getShellOsStyles } from "@/lib/shell-os-styles";

describe("feedback pieces", () => {
  it("Spinner lets the caller's classes win", () => {
    render(<Spinner className="h-10 w-10" />);
    const spinner = screen.getByRole("status");
    expect(spinner.className).toContain("h-10");
    expect(spinner.className).not.toContain("h-6");
    expect(spinner.className).toContain("animate-spin");
  });

  it.each([
    ["children", <Loading key="c">Wait</Loading>, "Wait", false],
    ["no children", <Loading key="n" />, "", true],
  ])("Loading with %s", (_name, element, text, spinner) => {
    const { container } = render(element);
    expect(container.textContent).toBe(text);
    expect(screen.queryByRole("status") !== null).toBe(spinner);
  });

  it.each([true, false])("LoadingOverlay veils its children only while loading (%s)", (isLoading) => {
    render(
      <LoadingOverlay isLoading={isLoading}>
        <p>content</p>
      </LoadingOverlay>,
    );
    expect(screen.getByText("content")).toBeTruthy();
    expect(screen.queryByTestId("loading-overlay") !== null).toBe(isLoading);
  });

  it.each([
    ["FullContentLoading", <FullContentLoading key="f" />, "Loading..."],
    ["FullContentLoading with children", <FullContentLoading key="c">Loading notes...</FullContentLoading>, "Loading notes..."],
    ["AuthLoading", <AuthLoading key="a" />, "Loading authentication provider..."],
  ])("%s shows its text on a drag region", (_name, element, text) => {
    const { container } = render(element);
    expect(container.textContent).toBe(text);
    expect(container.firstElementChild!.hasAttribute(DRAG_REGION_ATTRIBUTE)).toBe(true);
  });

  it("GenericAppLoading is the black splash with the white logo, styled inline", () => {
    const { container } = render(<GenericAppLoading />);
    const splash = container.firstElementChild as HTMLElement;
    expect(splash.style.background).toMatch(/#000|rgb\(0, 0, 0\)/);
    expect(splash.hasAttribute(DRAG_REGION_ATTRIBUTE)).toBe(true);
    const logo = screen.getByAltText("sundew logo") as HTMLImageElement;
    expect(logo.getAttribute("src")).toBe("/brand/sundew_logo_2022-white.svg");
    expect(logo.style.height).toBe("2rem");
  });

  it.each([
    ["macos", "rounded-xl"],
    ["windows", ""],
    ["linux", ""],
    [undefined, ""],
  ] as const)("getShellOsStyles on %s is %j", (os, cls) => {
    expect(getShellOsStyles(os)).toBe(cls);
  });

  it.each([
    [SdNoteIcon, "lucide-file-text"],
    [SdTodoIcon, "lucide-square-check"],
    [SdTagIcon, "lucide-hash"],
    [SdCollectionIcon, "lucide-folder"],
    [SdUserIcon, "lucide-user"],
  ])("object icon %# draws %s with the caller's class", (Icon, lucideClass) => {
    const { container } = render(<Icon className="size-3" />);
    const svg = container.querySelector("svg")!;
    expect(svg.classList.contains(lucideClass)).toBe(true);
    expect(svg.classList.contains("size-3")).toBe(true);
  });
});

describe("overlay widgets", () => {
  it("DialogContent has a close button named Close", () => {
    render(
      <Dialog open>
        <DialogContent aria-describedby={undefined}>
          <DialogTitle>Title</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
  });

  it("a checkbox item without a value is unchecked", async () => {
    render(
      <DropdownMenu open>
        <DropdownMenuTrigger>menu</DropdownMenuTrigger>
        <DropdownMenuContent>
          <DropdownMenuCheckboxItem>Option</DropdownMenuCheckboxItem>
        </DropdownMenuContent>
      </DropdownMenu>,
    );
    const item = await screen.findByRole("menuitemcheckbox", { name: "Option" });
    expect(item.getAttribute("aria-checked")).toBe("false");
  });
});
