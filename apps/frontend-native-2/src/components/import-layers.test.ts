// @vitest-environment node
import path from "node:path";
import { parseDependencyTree, type Dependency, type DependencyTree } from "dpdm";

const APP = path.resolve(import.meta.dirname, "../..");
const COMPONENTS = "src/components/";

/** The folder under src/components that a file belongs to; a loose file there is a unit of its own. */
function unitOf(file: string): string | null {
  if (!file.startsWith(COMPONENTS)) return null;
  const rest = file.slice(COMPONENTS.length);
  const slash = rest.indexOf("/");
  return slash < 0 ? rest : rest.slice(0, slash);
}

const isTest = (file: string) => /\.test\.tsx?$/.test(file);

/**
 * The circles among the component folders, each as a path that starts and ends at the same folder.
 * Tests are left out: a test may reach into the folders above the code it checks.
 */
export function folderCircles(tree: DependencyTree): string[][] {
  const edges = new Map<string, Set<string>>();
  for (const [file, dependencies] of Object.entries(tree)) {
    const from = unitOf(file);
    if (from === null || isTest(file) || !dependencies) continue;
    for (const { id } of dependencies) {
      const to = id === null ? null : unitOf(id);
      if (to === null || to === from) continue;
      if (!edges.has(from)) edges.set(from, new Set());
      edges.get(from)!.add(to);
    }
  }
  const circles: string[][] = [];
  const state = new Map<string, "open" | "done">();
  const trail: string[] = [];
  const visit = (unit: string) => {
    state.set(unit, "open");
    trail.push(unit);
    for (const next of [...(edges.get(unit) ?? [])].sort()) {
      if (state.get(next) === "open") circles.push([...trail.slice(trail.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    trail.pop();
    state.set(unit, "done");
  };
  for (const unit of [...edges.keys()].sort()) if (!state.has(unit)) visit(unit);
  return circles;
}

function treeOf(edges: Record<string, string[]>): DependencyTree {
  return Object.fromEntries(
    Object.entries(edges).map(([issuer, ids]) => [
      issuer,
      ids.map((id) => ({ issuer, request: id, kind: "StaticImport" as Dependency["kind"], id })),
    ]),
  );
}

describe("circles among the component folders", () => {
  test.each<[string, Record<string, string[]>, string[][]]>([
    ["downward imports only", { "src/components/tags/a.tsx": ["src/components/ui/b.tsx"] }, []],
    [
      "two folders through different files (no file circle)",
      {
        "src/components/tags/a.tsx": ["src/components/relations/b.tsx"],
        "src/components/relations/c.tsx": ["src/components/tags/d.tsx"],
      },
      [["relations", "tags", "relations"]],
    ],
    [
      "three folders",
      {
        "src/components/a/x.ts": ["src/components/b/x.ts"],
        "src/components/b/x.ts": ["src/components/c/x.ts"],
        "src/components/c/x.ts": ["src/components/a/y.ts"],
      },
      [["a", "b", "c", "a"]],
    ],
    [
      "a test reaching up, a file inside its folder, modules outside the components",
      {
        "src/components/ui/ui.test.tsx": ["src/components/tags/a.tsx"],
        "src/components/tags/a.tsx": ["src/components/tags/b.tsx", "src/components/ui/c.tsx", "src/state/s.ts"],
        "src/state/s.ts": ["src/components/tags/a.tsx"],
      },
      [],
    ],
    [
      "a loose file is a unit of its own",
      { "src/components/ui/a.tsx": ["src/components/loose.tsx"], "src/components/loose.tsx": ["src/components/ui/b.tsx"] },
      [["loose.tsx", "ui", "loose.tsx"]],
    ],
  ])("%s", (_case, edges, circles) => {
    expect(folderCircles(treeOf(edges))).toEqual(circles);
  });

  test("the component folders import only downward", { timeout: 120_000 }, async () => {
    const tree = await parseDependencyTree(`${COMPONENTS}**/*.{ts,tsx}`, {
      cwd: APP,
      context: APP,
      tsconfig: path.join(APP, "tsconfig.json"),
      include: /\/src\//,
      exclude: /node_modules/,
    });
    expect(Object.keys(tree).filter((file) => unitOf(file) === "relations").length).toBeGreaterThan(0);
    expect(folderCircles(tree)).toEqual([]);
  });
});
