import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import {
  TOAST_REMOVE_DELAY,
  dispatch,
  reducer,
  toast,
  useToast,
  type ToasterToast,
  type ToastState,
} from "@/components/ui/use-toast";

const t = (id: string, fields: Partial<ToasterToast> = {}): ToasterToast => ({ id, open: true, ...fields });

describe("reducer", () => {
  it.each<[string, ToastState, Parameters<typeof reducer>[1], ToastState]>([
    ["ADD_TOAST puts the toast first and keeps only one", { toasts: [t("1")] }, { type: "ADD_TOAST", toast: t("2") }, { toasts: [t("2")] }],
    ["ADD_TOAST into an empty list", { toasts: [] }, { type: "ADD_TOAST", toast: t("1") }, { toasts: [t("1")] }],
    ["UPDATE_TOAST merges fields", { toasts: [t("1", { title: "a" })] }, { type: "UPDATE_TOAST", toast: { id: "1", description: "d" } }, { toasts: [t("1", { title: "a", description: "d" })] }],
    ["UPDATE_TOAST of a replaced toast changes nothing", { toasts: [t("2")] }, { type: "UPDATE_TOAST", toast: { id: "1", title: "x" } }, { toasts: [t("2")] }],
    ["DISMISS_TOAST closes that toast only", { toasts: [t("1")] }, { type: "DISMISS_TOAST", toastId: "1" }, { toasts: [t("1", { open: false })] }],
    ["DISMISS_TOAST of another id changes nothing", { toasts: [t("1")] }, { type: "DISMISS_TOAST", toastId: "9" }, { toasts: [t("1")] }],
    ["REMOVE_TOAST drops that toast", { toasts: [t("1")] }, { type: "REMOVE_TOAST", toastId: "1" }, { toasts: [] }],
    ["REMOVE_TOAST of a replaced toast removes nothing", { toasts: [t("2")] }, { type: "REMOVE_TOAST", toastId: "1" }, { toasts: [t("2")] }],
  ])("%s", (_name, state, action, next) => {
    const before = structuredClone(state);
    expect(reducer(state, action)).toEqual(next);
    expect(state).toEqual(before);
  });
});

describe("toast store", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    const { result } = renderHook(() => useToast());
    act(() => {
      for (const shown of result.current.toasts) dispatch({ type: "REMOVE_TOAST", toastId: shown.id });
    });
    vi.useRealTimers();
  });

  it("gives increasing decimal ids and opens the toast", () => {
    const { result } = renderHook(() => useToast());
    let a = "";
    let b = "";
    act(() => {
      a = toast({ title: "A" }).id;
      b = toast({ title: "B" }).id;
    });
    expect(Number(b)).toBe(Number(a) + 1);
    expect(result.current.toasts).toHaveLength(1);
    expect(result.current.toasts[0]).toMatchObject({ id: b, title: "B", open: true });
  });

  it("two toasts in a row show only the second", () => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Error", description: "first" });
      toast({ title: "Error", description: "second" });
    });
    expect(screen.queryByText("first")).toBeNull();
    expect(screen.getByText("second")).toBeTruthy();
  });

  it("update on a replaced toast changes nothing", () => {
    const { result } = renderHook(() => useToast());
    act(() => {
      const old = toast({ title: "old" });
      toast({ title: "new" });
      old.update({ title: "changed" });
    });
    expect(result.current.toasts.map((x) => x.title)).toEqual(["new"]);
  });

  it("a dismissed toast closes at once and is removed only after the delay", () => {
    const { result } = renderHook(() => useToast());
    let handle: ReturnType<typeof toast> | undefined;
    act(() => {
      handle = toast({ title: "bye" });
    });
    act(() => handle!.dismiss());
    expect(result.current.toasts[0]).toMatchObject({ title: "bye", open: false });
    act(() => vi.advanceTimersByTime(TOAST_REMOVE_DELAY - 1));
    expect(result.current.toasts).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.toasts).toHaveLength(0);
  });

  it("schedules the removal once however often the toast is dismissed", () => {
    const { result } = renderHook(() => useToast());
    let handle: ReturnType<typeof toast> | undefined;
    act(() => {
      handle = toast({ title: "t" });
    });
    act(() => handle!.dismiss());
    act(() => vi.advanceTimersByTime(TOAST_REMOVE_DELAY / 2));
    act(() => handle!.dismiss());
    act(() => vi.advanceTimersByTime(TOAST_REMOVE_DELAY / 2));
    expect(result.current.toasts).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("closing through onOpenChange dismisses the toast", () => {
    const { result } = renderHook(() => useToast());
    act(() => {
      toast({ title: "t" });
    });
    act(() => result.current.toasts[0].onOpenChange?.(false));
    expect(result.current.toasts[0].open).toBe(false);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("a toast replaced before dismissal gets no removal timer", () => {
    renderHook(() => useToast());
    act(() => {
      toast({ title: "a" });
      toast({ title: "b" });
    });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("dismiss from useToast without an id leaves the toasts untouched", () => {
    const { result } = renderHook(() => useToast());
    act(() => {
      toast({ title: "stay" });
    });
    act(() => result.current.dismiss());
    expect(result.current.toasts[0].open).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("the close button hides the toast at once while it stays in the list", () => {
    render(<Toaster />);
    const { result } = renderHook(() => useToast());
    act(() => {
      toast({ title: "Closable" });
    });
    const close = document.querySelector("[toast-close]") as HTMLButtonElement;
    act(() => close.click());
    expect(result.current.toasts).toHaveLength(1);
    expect(result.current.toasts[0].open).toBe(false);
    expect(screen.queryByText("Closable")).toBeNull();
  });
});
