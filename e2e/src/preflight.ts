// Run before the suites: stops the whole run at once, with one clear message, when the program is missing.
import { requireShell } from "./app.ts";

try {
  requireShell();
} catch (error) {
  console.error(`e2e: ${(error as Error).message}`);
  process.exit(1);
}
