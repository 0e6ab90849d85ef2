// A test suite around one running program: started before its steps, stopped after them whatever happened,
// with evidence saved for every step that fails.
import { after, before, test } from "node:test";
import { RunningApp, type LaunchOptions } from "./app.ts";

export interface AppSuite {
  /** The running program; only valid inside a step. */
  readonly app: RunningApp;
  /** A step of the suite; on failure the screen, the page and the logs go to e2e/artifacts/<label>/. */
  step(name: string, body: (app: RunningApp) => Promise<void>): void;
}

/**
 * Call inside `describe`: launches the program for the suite's steps, which run in order. `options` is asked
 * for the launch's options when the program starts (after the suite's own earlier `before` hooks).
 */
export function withRunningApp(label: string, options: () => LaunchOptions | Promise<LaunchOptions> = () => ({})): AppSuite {
  let current: RunningApp | undefined;
  before(async () => {
    current = await RunningApp.launch(label, await options());
  });
  after(async () => {
    await current?.stop();
  });
  const suite: AppSuite = {
    get app() {
      if (!current) throw new Error("the program did not start");
      return current;
    },
    step(name, body) {
      test(name, async () => {
        const app = suite.app;
        try {
          await body(app);
        } catch (error) {
          await app.recordFailure(name);
          if (app.running) throw error;
          // Most later errors follow from this one; say so plainly.
          throw new Error(
            `the program (process ${app.pid}) is no longer running (the step: ${error instanceof Error ? error.message : String(error)}); the end of its output:\n${app.logTail()}`,
            { cause: error },
          );
        }
      });
    },
  };
  return suite;
}
