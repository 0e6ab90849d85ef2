import { render, screen } from "@testing-library/react";
import { FAVICON_SERVICE_ORIGIN } from "@/env";
import { faviconUrl, safeSourceHref, Source, SourceContent, SourceTrigger, sourceDomain } from "./source";

describe("safeSourceHref", () => {
  it.each([
    ["https://example.com/a?b=1", "https://example.com/a?b=1"],
    ["http://example.com", "http://example.com"],
    ["HTTPS://EXAMPLE.COM/x", "HTTPS://EXAMPLE.COM/x"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["file:///etc/passwd", null],
    ["vovudoveriv://open", null],
    ["docs/page", null],
    ["", null],
  ])("%j -> %j", (href, safe) => {
    expect(safeSourceHref(href)).toBe(safe);
  });
});

describe("sourceDomain", () => {
  it.each([
    ["https://www.example.com/path", "www.example.com"],
    ["http://news.example.org:8080/x", "news.example.org"],
    ["some/relative/page", "page"],
    ["some/folder/", "some/folder/"],
    ["plain", "plain"],
  ])("%j -> %j", (href, domain) => {
    expect(sourceDomain(href)).toBe(domain);
  });
});

function chip(href: string, props: { label?: string; showFavicon?: boolean } = {}) {
  return render(
    <Source href={href}>
      <SourceTrigger {...props} />
      <SourceContent title="Title" description="Description" />
    </Source>,
  );
}

describe("SourceTrigger", () => {
  it("links an http(s) page outside the application, labelled by its host without www.", () => {
    chip("https://www.example.com/article", { showFavicon: true });
    const link = screen.getByRole("link");
    expect(link.getAttribute("href")).toBe("https://www.example.com/article");
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(link.textContent).toBe("example.com");
    const favicon = screen.getByAltText("favicon");
    expect(favicon.getAttribute("src")).toBe(
      `${FAVICON_SERVICE_ORIGIN}/s2/favicons?sz=64&domain_url=${encodeURIComponent("https://www.example.com/article")}`,
    );
  });

  it.each(["javascript:alert(document.cookie)", "data:text/html,hi", "file:///etc/hosts"])(
    "makes no link of %j",
    (href) => {
      const { container } = chip(href);
      expect(container.querySelector("a")).toBeNull();
      expect(container.querySelector("[href]")).toBeNull();
    },
  );

  it("shows the last path segment of an address that is not a URL, and no favicon without showFavicon", () => {
    const { container } = chip("reports/annual-2024");
    expect(container.textContent).toBe("annual-2024");
    expect(screen.queryByAltText("favicon")).toBeNull();
  });

  it("prefers the label over the domain", () => {
    chip("https://www.example.com", { label: "Example" });
    expect(screen.getByRole("link").textContent).toBe("Example");
  });

  it("outside a Source is a programming error", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<SourceTrigger />)).toThrow("Source.* must be used inside <Source>");
  });

  it("faviconUrl encodes the whole address as one query value", () => {
    expect(faviconUrl("https://a.b/c?d=1&e=2")).toBe(
      `${FAVICON_SERVICE_ORIGIN}/s2/favicons?sz=64&domain_url=https%3A%2F%2Fa.b%2Fc%3Fd%3D1%26e%3D2`,
    );
  });
});
