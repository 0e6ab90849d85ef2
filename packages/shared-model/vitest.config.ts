import { defineProject } from "vitest/config";

export default defineProject({
  test: {
    name: "shared-model",
    environment: "node",
    globals: true,
    include: ["test/**/*.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
