/** Checks shared by the injection tests: what a rendered tree must never contain. */

/** Elements that run or embed code. */
const ACTIVE_ELEMENTS = "script, iframe, frame, object, embed, base, meta, link, form, svg script, math";
/** Attributes that carry an address. */
const ADDRESS_ATTRIBUTES = ["href", "src", "srcset", "action", "formaction", "xlink:href", "data", "poster", "background"];

/** Everything in the tree that could run a script: active elements, handler attributes, script addresses. */
export function scriptVectors(root: ParentNode): string[] {
  const found: string[] = [];
  for (const element of root.querySelectorAll(ACTIVE_ELEMENTS)) found.push(`<${element.tagName.toLowerCase()}>`);
  for (const element of root.querySelectorAll("*")) {
    for (const attribute of element.attributes) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith("on")) found.push(`${name} on <${element.tagName.toLowerCase()}>`);
      if (name === "style" && /expression\(|url\(\s*['"]?\s*javascript:/i.test(attribute.value)) found.push("script in style");
      if (ADDRESS_ATTRIBUTES.includes(name)) {
        // Browsers drop control characters and spaces before the scheme; so does this check.
        const address = attribute.value.replace(/[\u0000-\u0020]/g, "").toLowerCase();
        if (/^(javascript|vbscript|data|file):/.test(address)) found.push(`${name}="${attribute.value}"`);
      }
    }
  }
  return found;
}

/** The global a payload sets when it runs. */
export const PWNED = "__sundewInjected";

/** Payload code that marks its run on the window. */
export const mark = `window.${PWNED}=1`;

/** Whether any payload ran. */
export function payloadRan(): boolean {
  return (window as unknown as Record<string, unknown>)[PWNED] !== undefined;
}

/** Resets the mark between cases. */
export function clearMark(): void {
  delete (window as unknown as Record<string, unknown>)[PWNED];
}

/** Rendered elements below the markdown wrapper: none until the router has drawn the content. */
export const blocks = (container: HTMLElement) => container.querySelectorAll("div > *").length;
