import { chunkHolding } from "./preload-chunk.ts";

const chunk = (fileName: string, ...moduleIds: string[]) => ({ type: "chunk" as const, fileName, moduleIds });
const NESTED = "/repo/node_modules/react-syntax-highlighter/node_modules/lowlight/lib/core.js";

describe("chunkHolding", () => {
  it.each([
    ["a copy nested in another package", [chunk("assets/index.js", "/repo/src/main.tsx"), chunk("assets/core-1.js", NESTED)], "assets/core-1.js"],
    ["a top-level copy, beside other modules", [chunk("assets/a.js", "/repo/node_modules/fault/index.js", "/repo/node_modules/lowlight/lib/core.js")], "assets/a.js"],
    ["a Windows path", [chunk("assets/w.js", "C:\\repo\\node_modules\\lowlight\\lib\\core.js")], "assets/w.js"],
  ])("finds the chunk in %s", (_name, files, expected) => {
    expect(chunkHolding(Object.fromEntries(files.map((file) => [file.fileName, file])), "lowlight/lib/core.js")).toBe(expected);
  });

  it.each([
    ["no chunk holds it", [chunk("assets/x.js", "/repo/node_modules/lowlight/lib/index.js"), { type: "asset" as const, fileName: "core.js" }], /found none/],
    ["a module whose name only ends the same", [chunk("assets/x.js", "/repo/node_modules/mylowlight/lib/core.js")], /found none/],
    ["two chunks hold it", [chunk("assets/a.js", NESTED), chunk("assets/b.js", NESTED)], /found assets\/a.js, assets\/b.js/],
  ])("fails the build when %s", (_name, files, message) => {
    expect(() => chunkHolding(Object.fromEntries(files.map((file) => [file.fileName, file])), "lowlight/lib/core.js")).toThrow(message);
  });
});
