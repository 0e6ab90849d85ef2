// axe-core in the program's page: put into the page through WebDriver (the page's policy runs only its own
// scripts, but a script the automation executes is the driver's, not the page's), run on the whole document,
// and its serious and critical findings reported less the contrast shortfalls that are known and accepted.
import fs from "node:fs";
import { createRequire } from "node:module";
import type { WebDriver } from "selenium-webdriver";
import { waitFor } from "./wait.ts";

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/**
 * A contrast shortfall that is accepted: axe's color-contrast finding on elements that match `selector`, whose
 * text and background have exactly these colours (lower-case #rrggbb, as axe reports them). A `foreground` of
 * "own" is the colour that the element's closest `ownColourFrom` ancestor sets in its style (a tag's colour),
 * and then no `background` is given: the text lies on a tint of that colour over whatever is behind.
 */
export type AcceptedContrast = { what: string; selector: string } & (
  | { foreground: string; background: string }
  | { foreground: "own"; ownColourFrom: string }
);

/** One element of a finding, as axe names it. */
export interface FindingNode {
  target: string[];
  html: string;
  summary: string;
  /** The colours of a contrast finding. */
  foreground?: string;
  background?: string;
  ratio?: number;
}

export interface Finding {
  id: string;
  impact: string;
  help: string;
  nodes: FindingNode[];
}

/** Puts axe into the page once per document and tells its version; a second call in the same document does nothing. */
export async function injectAxe(driver: WebDriver): Promise<string> {
  const version = await driver.executeScript<string | null>("return window.axe ? window.axe.version : null;");
  if (version) return version;
  await driver.executeScript(axeSource);
  return waitFor("axe to be in the page", () =>
    driver.executeScript<string | null>("return window.axe ? window.axe.version : null;"),
  );
}

/**
 * Runs axe over the page as it is now and resolves to its serious and critical findings, leaving out the
 * elements of color-contrast findings that `accepted` names. Every other rule runs as axe ships it.
 */
export async function seriousFindings(driver: WebDriver, accepted: readonly AcceptedContrast[]): Promise<Finding[]> {
  await injectAxe(driver);
  const outcome = await driver.executeAsyncScript<{ findings?: Finding[]; error?: string }>(
    `const [accepted, done] = arguments;
     const hex = (css) => {
       const [r, g, b] = css.match(/\\d+/g).map(Number);
       return "#" + [r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("");
     };
     const ownColour = (element, from) => {
       const owner = element.closest(from);
       return owner && owner.style.color ? hex(owner.style.color) : null;
     };
     const isAccepted = (node) => {
       const data = (node.any || []).map((check) => check.data).find((d) => d && d.fgColor);
       return !!data && !!node.element && accepted.some((a) =>
         node.element.matches(a.selector) &&
         (a.foreground === "own"
           ? data.fgColor === ownColour(node.element, a.ownColourFrom)
           : data.fgColor === a.foreground && data.bgColor === a.background));
     };
     window.axe
       .run(document, { resultTypes: ["violations"], elementRef: true })
       .then((results) => {
         const findings = [];
         for (const violation of results.violations) {
           if (violation.impact !== "serious" && violation.impact !== "critical") continue;
           const nodes = violation.nodes
             .filter((node) => !(violation.id === "color-contrast" && isAccepted(node)))
             .map((node) => {
               const data = (node.any || []).map((check) => check.data).find((d) => d && d.fgColor) || {};
               return {
                 target: node.target.map(String),
                 html: node.html.slice(0, 300),
                 summary: node.failureSummary || "",
                 foreground: data.fgColor,
                 background: data.bgColor,
                 ratio: data.contrastRatio,
               };
             });
           if (nodes.length > 0) findings.push({ id: violation.id, impact: violation.impact, help: violation.help, nodes });
         }
         done({ findings });
       }, (error) => done({ error: String(error && error.stack || error) }));`,
    accepted,
  );
  if (outcome.error !== undefined) throw new Error(`axe failed in the page: ${outcome.error}`);
  return outcome.findings ?? [];
}

/** The findings as lines a person can act on: rule, impact, element and what axe says is wrong. */
export function describeFindings(findings: readonly Finding[]): string {
  return findings
    .flatMap((finding) =>
      finding.nodes.map(
        (node) =>
          `${finding.id} (${finding.impact}) at ${node.target.join(" > ")}: ${node.html}\n    ${node.summary.replace(/\n/g, "\n    ")}`,
      ),
    )
    .join("\n");
}

/**
 * Waits until the page runs no animation that ends (a fading or sliding element has passing colours and
 * places); endless ones, such as a spinner's, are not waited for.
 */
export async function animationsDone(driver: WebDriver): Promise<void> {
  await waitFor(
    "the page's animations to end",
    () =>
      driver.executeScript<boolean>(
        `return document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity);`,
      ),
    { timeoutMs: 10_000 },
  );
}

/**
 * The findings that stay: axe runs once the page's animations have ended, and once more a moment later when it
 * found something, which must then be found again (a motion driven by script shows no animation to wait for).
 */
export async function lastingFindings(driver: WebDriver, accepted: readonly AcceptedContrast[]): Promise<Finding[]> {
  await animationsDone(driver);
  const first = await seriousFindings(driver, accepted);
  if (first.length === 0) return first;
  await new Promise((resolve) => setTimeout(resolve, 1_500));
  await animationsDone(driver);
  const key = (id: string, node: FindingNode) => `${id} ${node.target.join(" ")}`;
  const before = new Set(first.flatMap((f) => f.nodes.map((node) => key(f.id, node))));
  return (await seriousFindings(driver, accepted))
    .map((f) => ({ ...f, nodes: f.nodes.filter((node) => before.has(key(f.id, node))) }))
    .filter((f) => f.nodes.length > 0);
}

/** Fails, listing each finding, unless axe finds nothing serious or critical in the page beyond `accepted`. */
export async function assertNoSeriousFindings(
  driver: WebDriver,
  where: string,
  accepted: readonly AcceptedContrast[],
): Promise<void> {
  const findings = await lastingFindings(driver, accepted);
  if (findings.length > 0) throw new Error(`axe finds in ${where}:\n${describeFindings(findings)}`);
}
