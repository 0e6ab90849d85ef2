import type { LogRecord } from "@logtape/logtape";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { ExternalLinkRenderer } from "./external-link-renderer.tsx";
import { fetchDescription } from "./fetch-description.ts";

const records: LogRecord[] = [];
beforeEach(() => startLogCapture(records));
afterEach(() => {
  stopLogCapture();
  vi.unstubAllGlobals();
});

const reply = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

describe("fetchDescription", () => {
  it("asks the back end with the user's token and returns the description", async () => {
    const send = vi.fn(async (_url: string, _init?: RequestInit) => reply({ data: { description: "About" }, error: null }));
    const description = await fetchDescription({
      url: "https://example.com/a b?c=d",
      getToken: async () => "tok",
      fetch: send as unknown as typeof fetch,
      baseUrl: "http://127.0.0.1:4202",
    });
    expect(description).toBe("About");
    expect(send).toHaveBeenCalledWith("http://127.0.0.1:4202/rpc/webContent?url=https%3A%2F%2Fexample.com%2Fa%20b%3Fc%3Dd", {
      headers: { Authorization: "Bearer tok" },
    });
  });

  it.each([
    ["no token", null, reply({}), "Not logged in"],
    ["an HTTP error", "tok", reply({}, 502), "Failed to fetch description: 502"],
    ["an error envelope", "tok", reply({ data: null, error: { message: "blocked" } }), "Failed to fetch description"],
  ])("fails on %s", async (_case, token, response, message) => {
    const send = vi.fn(async () => response);
    await expect(
      fetchDescription({ url: "https://example.com", getToken: async () => token, fetch: send as unknown as typeof fetch }),
    ).rejects.toThrow(message);
    expect(send).toHaveBeenCalledTimes(token ? 1 : 0);
  });

  it("logs the back end's error", async () => {
    const send = async () => reply({ data: null, error: { message: "blocked" } });
    await fetchDescription({ url: "https://e.com", getToken: async () => "t", fetch: send as unknown as typeof fetch }).catch(() => {});
    const logged = records.find((record) => messageOf(record) === "Error from webContent endpoit");
    expect(logged?.properties.error).toEqual({ message: "blocked" });
  });

  it("refuses a body that is not the envelope", async () => {
    const send = async () => reply({ description: "bare" });
    await expect(
      fetchDescription({ url: "https://e.com", getToken: async () => "t", fetch: send as unknown as typeof fetch }),
    ).rejects.toThrow();
  });
});

describe("ExternalLinkRenderer", () => {
  let requests: string[];
  beforeEach(() => {
    requests = [];
    vi.stubGlobal("Clerk", { session: { getToken: async () => "tok" } });
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        requests.push(url);
        return reply({ data: { description: "Fetched text" }, error: null });
      }),
    );
  });

  function show(props: { href?: string; title?: string; description?: string; writable?: boolean }) {
    const updateLink = vi.fn();
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(
      <QueryClientProvider client={client}>
        <ExternalLinkRenderer
          href={props.href ?? "https://example.com/page"}
          title={props.title ?? "example.com"}
          description={props.description ?? "Known"}
          updateLink={updateLink}
          writable={props.writable ?? true}
        />
      </QueryClientProvider>,
    );
    return updateLink;
  }

  const openPopover = (title: string) => fireEvent.click(screen.getByRole("button", { name: title }));
  const edit = () => fireEvent.click(screen.getByRole("button", { name: "Edit link" }));
  const type = (id: string, text: string) => fireEvent.change(document.getElementById(id)!, { target: { value: text } });

  it.each([
    ["empty", "", 1],
    ["only spaces", "   ", 1],
    ["present", "Already here", 0],
  ])("a description that is %s is fetched %i times", async (_case, description, times) => {
    const updateLink = show({ description });
    await act(async () => {});
    await waitFor(() => expect(requests).toHaveLength(times));
    if (times) await waitFor(() => expect(updateLink).toHaveBeenCalledWith({ description: "Fetched text" }));
  });

  it("where the user may not write, nothing is fetched and no editing is offered", async () => {
    const updateLink = show({ description: "", title: "Docs", writable: false });
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(requests).toEqual([]);
    openPopover("Docs");
    expect(await screen.findByRole("link", { name: "Open Link" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Edit link" })).toBeNull();
    expect(updateLink).not.toHaveBeenCalled();
  });

  it("a link without a title shows its address, in the trigger and the popover", async () => {
    show({ href: "mailto:ann@example.com", title: "" });
    openPopover("mailto:ann@example.com");
    expect(await screen.findByRole("heading", { name: "mailto:ann@example.com" })).toBeTruthy();
  });

  it("the popover shows the title, description and address with an Open Link anchor", async () => {
    show({ title: "Docs", description: "All about it" });
    openPopover("Docs");
    expect(await screen.findByText("All about it")).toBeTruthy();
    expect(screen.getByText("https://example.com/page")).toBeTruthy();
    const open = screen.getByRole("link", { name: "Open Link" });
    expect(open.getAttribute("href")).toBe("https://example.com/page");
    expect(open.getAttribute("target")).toBe("_blank");
  });

  it("saving a javascript: address keeps the old one but saves the title and description", async () => {
    const updateLink = show({ title: "Docs" });
    openPopover("Docs");
    edit();
    type("edit-href", "javascript:alert(1)");
    type("edit-title", "New title");
    type("edit-description", "New description");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(updateLink).toHaveBeenCalledWith({ title: "New title", description: "New description" });
  });

  it("saving an allowed address writes all three", async () => {
    const updateLink = show({ title: "Docs" });
    openPopover("Docs");
    edit();
    type("edit-href", "  https://other.example/  ");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(updateLink).toHaveBeenCalledWith({ href: "https://other.example/", title: "Docs", description: "Known" });
  });

  it("Cancel drops the edits", async () => {
    const updateLink = show({ title: "Docs" });
    openPopover("Docs");
    edit();
    type("edit-title", "Changed");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(updateLink).not.toHaveBeenCalled();
    edit();
    expect((document.getElementById("edit-title") as HTMLInputElement).value).toBe("Docs");
  });

  it("Fetch is disabled with an empty URL and fills in a fallback for a refused one without a request", async () => {
    show({ title: "Docs" });
    openPopover("Docs");
    edit();
    type("edit-href", "");
    expect(screen.getByRole("button", { name: "Fetch" }).hasAttribute("disabled")).toBe(true);
    type("edit-href", "javascript:alert(1)");
    fireEvent.click(screen.getByRole("button", { name: "Fetch" }));
    await waitFor(() =>
      expect((document.getElementById("edit-description") as HTMLTextAreaElement).value).toBe("No description available"),
    );
    expect(requests).toEqual([]);
  });

  it("Fetch puts the fetched description into the form only", async () => {
    const updateLink = show({ title: "Docs" });
    openPopover("Docs");
    edit();
    fireEvent.click(screen.getByRole("button", { name: "Fetch" }));
    await waitFor(() => expect((document.getElementById("edit-description") as HTMLTextAreaElement).value).toBe("Fetched text"));
    expect(updateLink).not.toHaveBeenCalled();
  });
});
