import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    name: "shared-tiptap",
    environment: "happy-dom",
    globals: true,
  },
});
