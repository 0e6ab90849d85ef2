import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Command, CommandInput, CommandItem, CommandList } from "./command";

function renderItems(items: { value: string; keywords?: string[]; label: string }[]) {
  render(
    <Command>
      <CommandInput placeholder="Search..." />
      <CommandList>
        {items.map((item) => (
          <CommandItem key={item.value} value={item.value} keywords={item.keywords}>
            {item.label}
          </CommandItem>
        ))}
      </CommandList>
    </Command>,
  );
  return (search: string) => fireEvent.change(screen.getByPlaceholderText("Search..."), { target: { value: search } });
}

const options = () => screen.queryAllByRole("option").map((option) => option.textContent);

describe("Command's filter", () => {
  it("matches an item with keywords by them, never by the letters of its id", async () => {
    const search = renderItems([
      { value: "co_zXgYrZoWc1", keywords: ["Travel plans"], label: "Travel plans" },
      { value: "co_zgroc2", keywords: ["Tax return"], label: "Tax return" },
      { value: "co_zQ3", keywords: ["Groceries"], label: "Groceries" },
    ]);
    search("groc");
    await waitFor(() => expect(options()).toEqual(["Groceries"]));
    search("co_z");
    await waitFor(() => expect(options()).toEqual([]));
  });

  it("matches an item without keywords by its value", async () => {
    const search = renderItems([
      { value: "apple", label: "Apple" },
      { value: "pear", label: "Pear" },
    ]);
    search("pea");
    await waitFor(() => expect(options()).toEqual(["Pear"]));
  });
});
