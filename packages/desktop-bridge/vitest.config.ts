import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    name: "desktop-bridge",
    environment: "happy-dom",
    globals: true,
  },
});
