import { fireEvent, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { MessageLoading } from "./message-loading";
import { PromptInput, PromptInputTextarea, type PromptInputProps } from "./prompt-input";

/** A prompt whose text area reports `scrollHeight` and records every height it is given. */
function Prompt({
  scrollHeight = 100,
  heights = [],
  onKeyDown,
  ...props
}: Omit<PromptInputProps, "children"> & { scrollHeight?: number; heights?: string[]; onKeyDown?: () => void }) {
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const measure = (element: HTMLTextAreaElement | null) => {
    textareaRef.current = element;
    if (!element) return;
    Object.defineProperty(element, "scrollHeight", { value: scrollHeight, configurable: true });
    const style = {
      get height() {
        return heights[heights.length - 1] ?? "";
      },
      set height(value: string) {
        heights.push(value);
      },
    };
    Object.defineProperty(element, "style", { value: style, configurable: true });
  };
  return (
    <PromptInput {...props}>
      <PromptInputTextarea textareaRef={textareaRef} ref={measure} onKeyDown={onKeyDown} placeholder="prompt" />
    </PromptInput>
  );
}

const field = () => screen.getByPlaceholderText<HTMLTextAreaElement>("prompt");

describe("PromptInputTextarea", () => {
  it.each<[string, number, number | string | undefined, string]>([
    ["grows to its content", 100, undefined, "100px"],
    ["stops at the default limit of 240 px", 500, undefined, "240px"],
    ["stops at a given limit", 500, 120, "120px"],
    ["a CSS length limit becomes a min() expression", 500, "50vh", "min(500px, 50vh)"],
  ])("%s", (_name, scrollHeight, maxHeight, height) => {
    const heights: string[] = [];
    render(<Prompt value="some text" maxHeight={maxHeight} scrollHeight={scrollHeight} heights={heights} />);
    expect(heights.slice(-2)).toEqual(["auto", height]);
  });

  it("measures again after every change of the text", () => {
    const heights: string[] = [];
    const { rerender } = render(<Prompt value="a" heights={heights} />);
    const before = heights.length;
    rerender(<Prompt value="ab" heights={heights} />);
    expect(heights.length).toBe(before + 2);
  });

  it.each([
    ["Enter submits without a line break", { key: "Enter" }, 1, true],
    ["Shift+Enter only breaks the line", { key: "Enter", shiftKey: true }, 0, false],
    ["other keys do nothing", { key: "a" }, 0, false],
  ])("%s", (_name, key, submits, prevented) => {
    const onSubmit = vi.fn();
    const onKeyDown = vi.fn();
    render(<Prompt onSubmit={onSubmit} onKeyDown={onKeyDown} />);
    const event = new KeyboardEvent("keydown", { ...key, bubbles: true, cancelable: true });
    fireEvent(field(), event);
    expect(onSubmit).toHaveBeenCalledTimes(submits);
    expect(event.defaultPrevented).toBe(prevented);
    expect(onKeyDown).toHaveBeenCalledTimes(1);
  });

  it("keeps its own text when the caller gives neither value nor handler", () => {
    render(<Prompt />);
    fireEvent.change(field(), { target: { value: "hi" } });
    expect(field().value).toBe("hi");
  });

  it("with a value given, shows that value and passes each whole new text on", () => {
    const onValueChange = vi.fn();
    render(<Prompt value="draft" onValueChange={onValueChange} />);
    expect(field().value).toBe("draft");
    fireEvent.change(field(), { target: { value: "draft!" } });
    expect(onValueChange).toHaveBeenCalledWith("draft!");
    expect(field().value).toBe("draft");
  });

  it("properties given by the caller override the box's", () => {
    render(
      <PromptInput>
        <PromptInputTextarea textareaRef={{ current: null }} placeholder="prompt" disabled />
      </PromptInput>,
    );
    expect(field().disabled).toBe(true);
  });
});

describe("MessageLoading", () => {
  it("gives each instance its own animation ids, chained first to last", () => {
    const { container } = render(
      <>
        <MessageLoading />
        <MessageLoading />
      </>,
    );
    const ids = [...container.querySelectorAll("animate[id]")].map((element) => element.id);
    expect(ids).toHaveLength(4);
    expect(new Set(ids).size).toBe(4);
    const [first, last] = ids;
    expect(first).toMatch(/^spinner_qFRN_/);
    expect(last).toMatch(/^spinner_OcgL_/);
    const begins = [...container.querySelectorAll("svg")[0].querySelectorAll("animate")].map((a) => a.getAttribute("begin"));
    expect(begins).toEqual([`0;${last}.end+0.25s`, `${first}.begin+0.1s`, `${first}.begin+0.2s`]);
  });
});
