import * as Sentry from "@sentry/react";
import { describe, expect, it } from "vitest";
import { settingUpWhen } from "@/telemetry/crash-reporting";
import { startRecordingSentry } from "@/test-support/sentry-recorder";

/** An integration that, like the session replay, keeps what its set-up made on itself and reads it later. */
class RecorderIntegration {
  name = "Recorder";
  setUpWith: unknown[] = [];
  private recording: string | undefined;
  afterAllSetup(client: Sentry.BrowserClient) {
    this.setUpWith.push(client);
    this.recording = "buffer";
  }
  getRecordingMode() {
    return this.recording;
  }
}

function gate() {
  let open!: () => void;
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { opened, open };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("an integration whose set-up waits", () => {
  it("is set up by the SDK only once the wait is over, on itself, and answers for the integration after", async () => {
    startRecordingSentry();
    const client = Sentry.getClient<Sentry.BrowserClient>()!;
    const integration = new RecorderIntegration();
    const { opened, open } = gate();
    const deferred = settingUpWhen(integration, () => opened);
    client.addIntegration(deferred);

    await settle();
    expect(client.getIntegrationByName("Recorder")).toBe(deferred);
    expect(integration.setUpWith).toEqual([]);
    expect(deferred.getRecordingMode()).toBeUndefined();

    open();
    await settle();
    expect(integration.setUpWith).toEqual([client]);
    expect(integration.getRecordingMode()).toBe("buffer");
    expect(deferred.getRecordingMode()).toBe("buffer");
    expect(deferred.name).toBe("Recorder");
  });

  it("leaves an integration without a set-up step as it is", () => {
    const plain = { name: "Plain" };
    expect(settingUpWhen(plain, () => Promise.resolve())).toBe(plain);
  });
});
