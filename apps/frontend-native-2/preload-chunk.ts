import type { HtmlTagDescriptor, Plugin } from "vite";

/** What the plugin reads of one output file. */
interface OutputFile {
  type: "chunk" | "asset";
  fileName: string;
  moduleIds?: readonly string[];
}

/** Whether a module id names `modulePath` of a package, also through a copy nested in another package. */
function isModule(id: string, modulePath: string): boolean {
  return id.replaceAll("\\", "/").endsWith(`/node_modules/${modulePath}`);
}

/**
 * The file of the one chunk that holds `modulePath` (a path inside `node_modules`, such as "lowlight/lib/core.js").
 * Throws when no chunk or more than one holds it, so a dependency update that moves the module fails the build
 * instead of dropping the preload.
 */
export function chunkHolding(bundle: Record<string, OutputFile>, modulePath: string): string {
  const files = Object.values(bundle)
    .filter((file) => file.type === "chunk" && (file.moduleIds ?? []).some((id) => isModule(id, modulePath)))
    .map((file) => file.fileName);
  if (files.length !== 1) {
    throw new Error(`expected one chunk holding ${modulePath}, found ${files.length ? files.join(", ") : "none"}`);
  }
  return files[0]!;
}

/**
 * Adds to the built start page a module preload of the chunk that holds `modulePath`, so the browser fetches
 * it while the page starts instead of when the first code box asks for it.
 */
export function preloadChunkOf(modulePath: string): Plugin {
  let base = "/";
  return {
    name: "preload-chunk-of",
    apply: "build",
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx): HtmlTagDescriptor[] {
        if (!ctx.bundle) return [];
        const fileName = chunkHolding(ctx.bundle as unknown as Record<string, OutputFile>, modulePath);
        return [{ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `${base}${fileName}` }, injectTo: "head" }];
      },
    },
  };
}
