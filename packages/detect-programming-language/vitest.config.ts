import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    name: "detect-programming-language",
    environment: "node",
    globals: true,
    // Writes the generated model module before any test file imports it.
    globalSetup: ["./test/generate-model.global-setup.ts"],
  },
});
