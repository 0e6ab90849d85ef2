import { captureLogs, messageOf } from "../../utils/test/capture-logs.ts";

const logs = captureLogs();

async function originWith(setting: string | undefined): Promise<string> {
  vi.resetModules();
  if (setting === undefined) vi.stubEnv("NOTES_WEB_ORIGIN", "");
  else vi.stubEnv("NOTES_WEB_ORIGIN", setting);
  const { NOTES_WEB_ORIGIN } = await import("../src/notes-web-origin.ts");
  return NOTES_WEB_ORIGIN;
}

afterEach(() => {
  vi.unstubAllEnvs();
  vi.resetModules();
});

test.each([
  ["no setting", undefined, "https://app.sundew.invalid", false],
  ["an HTTPS origin", "https://notes.example.com", "https://notes.example.com", false],
  ["an origin with a port", "https://127.0.0.1:4443", "https://127.0.0.1:4443", false],
  ["a plain HTTP origin", "http://notes.example.com", "https://app.sundew.invalid", true],
  ["a trailing slash", "https://notes.example.com/", "https://app.sundew.invalid", true],
  ["a path", "https://notes.example.com/app", "https://app.sundew.invalid", true],
  ["no URL", "notes", "https://app.sundew.invalid", true],
])("%s gives %s", async (_, setting, origin, warned) => {
  expect(await originWith(setting)).toBe(origin);
  expect(logs.map(messageOf).includes("Invalid NOTES_WEB_ORIGIN setting, using the default")).toBe(warned);
});

test("identifiers are formed and parsed under the configured origin", async () => {
  vi.resetModules();
  vi.stubEnv("NOTES_WEB_ORIGIN", "https://notes.example.com");
  const { parseSdObjectId, sdObjectId } = await import("../src/object-id.ts");
  expect(sdObjectId("co_zW", "notes", "co_zN")).toBe("https://notes.example.com/ws/co_zW/notes/co_zN");
  expect(parseSdObjectId("https://notes.example.com/ws/co_zW/notes/co_zN")?.objectId).toBe("co_zN");
  expect(parseSdObjectId("https://app.sundew.invalid/ws/co_zW/notes/co_zN")).toBeNull();
});
