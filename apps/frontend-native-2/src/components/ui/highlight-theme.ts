import type { CSSProperties } from "react";

const comment: CSSProperties = { color: "#8a7f99", fontStyle: "italic" };
const keyword: CSSProperties = { color: "#b14adb" };
const name: CSSProperties = { color: "#ff79c6" };
const literal: CSSProperties = { color: "#8be9fd" };
const string: CSSProperties = { color: "#a2c6ff" };
const title: CSSProperties = { color: "#4d7eff" };

/** The code-box colours: highlight.js class names to inline styles. */
export const highlightTheme: Record<string, CSSProperties> = {
  hljs: { display: "block", overflowX: "auto", padding: "0.4em", color: "#e6e6e6", background: "#14121a" },
  "hljs-comment": comment,
  "hljs-quote": comment,
  "hljs-meta": { color: "#8a7f99" },
  "hljs-doctag": { color: "#c678dd" },
  "hljs-keyword": keyword,
  "hljs-formula": keyword,
  "hljs-built_in": keyword,
  "hljs-section": name,
  "hljs-name": name,
  "hljs-selector-tag": name,
  "hljs-subst": name,
  "hljs-attr": name,
  "hljs-variable": name,
  "hljs-template-variable": name,
  "hljs-deletion": { color: "#ff5555" },
  "hljs-literal": literal,
  "hljs-symbol": literal,
  "hljs-bullet": literal,
  "hljs-link": { color: "#8be9fd", textDecoration: "underline" },
  "hljs-string": string,
  "hljs-regexp": string,
  "hljs-addition": string,
  "hljs-attribute": string,
  "hljs-meta-string": string,
  "hljs-class .hljs-title": title,
  "hljs-type": title,
  "hljs-selector-class": title,
  "hljs-selector-attr": title,
  "hljs-selector-pseudo": title,
  "hljs-selector-id": title,
  "hljs-title": title,
  "hljs-number": { color: "#bd93f9" },
  "hljs-emphasis": { fontStyle: "italic" },
  "hljs-strong": { fontWeight: "bold" },
};
