import * as Sentry from "@sentry/react";

/** One item of a Sentry envelope: its header and its parsed payload. */
export interface EnvelopeItem {
  type: string;
  payload: Record<string, unknown>;
}

function parseEnvelope(body: string | Uint8Array): EnvelopeItem[] {
  const text = typeof body === "string" ? body : new TextDecoder().decode(body);
  const lines = text.split("\n").filter((line) => line !== "");
  const items: EnvelopeItem[] = [];
  // The first line is the envelope header; then header/payload pairs.
  for (let i = 1; i + 1 < lines.length; i += 2) {
    const header = JSON.parse(lines[i]) as { type: string };
    items.push({ type: header.type, payload: JSON.parse(lines[i + 1]) });
  }
  return items;
}

/**
 * Starts the real Sentry SDK with a transport that records every envelope
 * item instead of sending it; returns the list it fills.
 */
export function startRecordingSentry(): EnvelopeItem[] {
  const items: EnvelopeItem[] = [];
  Sentry.init({
    dsn: "http://0123456789abcdef0123456789abcdef@127.0.0.1:4204/1",
    environment: "test",
    defaultIntegrations: false,
    integrations: [],
    transport: (options) =>
      Sentry.createTransport(options, async (request) => {
        items.push(...parseEnvelope(request.body));
        return { statusCode: 200 };
      }),
  });
  return items;
}

/** Items of one type; log items are unpacked into their single logs. */
export function itemsOfType(items: EnvelopeItem[], type: "event" | "log"): Record<string, unknown>[] {
  const matching = items.filter((item) => item.type === type).map((item) => item.payload);
  if (type !== "log") return matching;
  return matching.flatMap((payload) => (payload.items as Record<string, unknown>[]) ?? []);
}
