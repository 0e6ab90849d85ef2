import { defineConfig } from "vitest/config";

// One Vitest run covers every workspace; each project may add its own config file.
export default defineConfig({
  test: {
    projects: ["packages/*", "apps/frontend-native-2", "services"],
  },
});
