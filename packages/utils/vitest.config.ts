import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    name: "utils",
    environment: "happy-dom",
    globals: true,
  },
});
