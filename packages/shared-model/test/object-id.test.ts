import {
  isSdObjectId,
  NOTES_WEB_ORIGIN,
  parseSdObjectId,
  sdObjectId,
  SdObjectIdSchema,
  SdObjectSchema,
} from "../src/index.ts";

const base = `${NOTES_WEB_ORIGIN}/ws/co_zWorkspace1`;

describe("parseSdObjectId", () => {
  test.each([
    ["a note", `${base}/notes/co_zNote_2`, { workspaceId: "co_zWorkspace1", kind: "notes", objectId: "co_zNote_2" }],
    ["a member by user id", `${base}/users/user_2abcXYZ`, { workspaceId: "co_zWorkspace1", kind: "users", objectId: "user_2abcXYZ" }],
    ["a todo item", `${base}/todoitems/co_zQ`, { workspaceId: "co_zWorkspace1", kind: "todoitems", objectId: "co_zQ" }],
    ["a tag", `${base}/tags/co_zT`, { workspaceId: "co_zWorkspace1", kind: "tags", objectId: "co_zT" }],
    ["a collection", `${base}/collections/co_zC`, { workspaceId: "co_zWorkspace1", kind: "collections", objectId: "co_zC" }],
  ])("accepts %s", (_, id, parsed) => {
    expect(parseSdObjectId(id)).toEqual(parsed);
    expect(isSdObjectId(id)).toBe(true);
  });

  test.each([
    ["a trailing slash", `${base}/notes/co_zN/`],
    ["a query", `${base}/notes/co_zN?x=1`],
    ["a fragment", `${base}/notes/co_zN#top`],
    ["another scheme", `${base.replace("https://", "http://")}/notes/co_zN`],
    ["another host", `https://elsewhere.example/ws/co_zWorkspace1/notes/co_zN`],
    ["a host that only starts the same", `${NOTES_WEB_ORIGIN}.evil.example/ws/co_zW/notes/co_zN`],
    ["the kind in the singular", `${base}/note/co_zN`],
    ["the kind in another case", `${base}/Notes/co_zN`],
    ["a '-' in the object id", `${base}/notes/co-zN`],
    ["a '-' in the workspace id", `${NOTES_WEB_ORIGIN}/ws/co-zW/notes/co_zN`],
    ["an empty object id", `${base}/notes/`],
    ["an empty workspace id", `${NOTES_WEB_ORIGIN}/ws//notes/co_zN`],
    ["something before it", ` ${base}/notes/co_zN`],
    ["a bare id", "co_zN"],
    ["the empty string", ""],
  ])("refuses %s", (_, id) => {
    expect(parseSdObjectId(id)).toBeNull();
    expect(isSdObjectId(id)).toBe(false);
  });

  test("sdObjectId builds what parseSdObjectId reads back", () => {
    expect(parseSdObjectId(sdObjectId("co_zW", "tags", "co_zT"))).toEqual({
      workspaceId: "co_zW",
      kind: "tags",
      objectId: "co_zT",
    });
  });
});

describe("SdObjectIdSchema", () => {
  test.each([
    ["a URL under another host", "https://elsewhere.example/ws/co_zW/notes/co_zN", "Invalid sundew url id"],
    ["a canonical-looking path under another scheme", `ftp://x/ws/co_zW/notes/co_zN`, "Invalid sundew url id"],
  ])("refuses %s with the fixed message", (_, id, message) => {
    const parsed = SdObjectIdSchema.safeParse(id);
    expect(parsed.success).toBe(false);
    expect(parsed.error?.issues.map((issue) => issue.message)).toContain(message);
  });

  test("refuses a string that is no URL at all", () => {
    expect(SdObjectIdSchema.safeParse("not a url").success).toBe(false);
  });

  test("an SdObject validates its id, meta and related objects", () => {
    const object = {
      id: `${base}/notes/co_zN`,
      title: "Plan",
      meta: { createdAt: "2026-01-01", authors: ["Ann", "Bob"] },
      content: "# Plan",
      relations: { tags: [{ id: `${base}/tags/co_zT`, title: "work", meta: {} }] },
    };
    expect(SdObjectSchema.parse(object)).toEqual(object);
    const badRelation = { ...object, relations: { tags: [{ id: "https://x.example/", title: "t", meta: {} }] } };
    expect(SdObjectSchema.safeParse(badRelation).success).toBe(false);
    expect(SdObjectSchema.safeParse({ ...object, meta: { n: 1 } }).success).toBe(false);
  });
});
