import { describe, expect, it } from "vitest";
import { removeInlineStyles } from "../src/index.ts";

describe("removeInlineStyles", () => {
  it.each([
    ["a non-empty style attribute", '<p style="color:red" class="c">x</p>', '<p class="c">x</p>'],
    ["an empty style attribute stays (serialised bare)", '<p style="">x</p>', "<p style>x</p>"],
    ["nested elements", '<div style="a:b"><span style="c:d">t</span></div>', "<div><span>t</span></div>"],
    ["a style sheet's text", "<style>p{color:red}</style><p>x</p>", "<style></style><p>x</p>"],
    ["a style element's own attributes", '<style media="print" style="x:y">p{}</style>', '<style media="print" style="x:y"></style>'],
    ["a script's attributes", '<script style="x:y">let a = "<b style=1>";</script>', '<script style="x:y">let a = "<b style=1>";</script>'],
    ["comments and other attributes", '<!-- c --><a href="/x" style="s">l</a>', '<!-- c --><a href="/x">l</a>'],
  ])("handles %s", (_name, html, expected) => {
    expect(removeInlineStyles(html)).toBe(expected);
  });
});
