import { readdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

// The rich-text writer relies on internals of the sync library (its cached
// entries, insertion entries and transaction counts), so every workspace must
// name one exact version of each of its packages and the lock file hold it.
const ROOT = fileURLToPath(new URL("../../../", import.meta.url));
const WORKSPACES = ["apps/frontend-native-2", "packages/jazz-schema", "packages/shared-model", "services", "e2e", "bench"];
const isToolkit = (name: string) => name === "jazz-tools" || name === "cojson" || name.startsWith("cojson-");
const EXACT = /^\d+\.\d+\.\d+$/;

type Manifest = { dependencies?: Record<string, string>; devDependencies?: Record<string, string>; peerDependencies?: Record<string, string> };
const manifest = (folder: string): Manifest => JSON.parse(readFileSync(`${ROOT}${folder}/package.json`, "utf8"));

describe("the sync toolkit is pinned exactly", () => {
  const named = WORKSPACES.flatMap((folder) => {
    const { dependencies = {}, devDependencies = {}, peerDependencies = {} } = manifest(folder);
    return Object.entries({ ...dependencies, ...devDependencies, ...peerDependencies })
      .filter(([name]) => isToolkit(name))
      .map(([name, range]) => ({ folder, name, range }));
  });

  it("every workspace names an exact version, the same one everywhere", () => {
    expect(named.map(({ name }) => name)).toContain("jazz-tools");
    for (const entry of named) expect(entry, `${entry.folder} ${entry.name}`).toMatchObject({ range: expect.stringMatching(EXACT) });
    expect(new Set(named.map(({ range }) => range)).size).toBe(1);
  });

  it("the lock file installs that version of every toolkit package and no other", () => {
    const lock = JSON.parse(readFileSync(`${ROOT}package-lock.json`, "utf8")) as { packages: Record<string, { version?: string }> };
    const pinned = named[0]!.range;
    const installed = Object.entries(lock.packages)
      .filter(([path]) => isToolkit(path.split("node_modules/").at(-1)!))
      .map(([path, { version }]) => ({ path, version }));
    expect(installed.map(({ path }) => path)).toContain("node_modules/cojson");
    for (const entry of installed) expect(entry).toEqual({ path: entry.path, version: pinned });
  });

  // The list's order of insertions made at once at one place is mended by a patch of the
  // installed package (patches/<name>+<version>.patch), which the setup applies only to that version.
  it("every patch of a toolkit package is for that version", () => {
    const patches = readdirSync(`${ROOT}patches`)
      .filter((file) => file.endsWith(".patch"))
      .map((file) => {
        const name = file.slice(0, -".patch".length);
        const at = name.lastIndexOf("+");
        return { name: name.slice(0, at).replaceAll("+", "/"), version: name.slice(at + 1) };
      })
      .filter(({ name }) => isToolkit(name));
    expect(patches.map(({ name }) => name)).toContain("cojson");
    for (const entry of patches) expect(entry).toEqual({ name: entry.name, version: named[0]!.range });
  });
});
