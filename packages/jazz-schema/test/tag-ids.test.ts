import {
  TagCollectionIdSchema,
  TagConceptIdSchema,
  TagIdSchema,
  TagKindMap,
  TagKindSchema,
  TagLinkIdSchema,
  TagQuestIdSchema,
  TagTagIdSchema,
} from "../src/index.ts";

test("the five kinds", () => {
  expect(Object.values(TagKindMap)).toEqual(["tag", "link", "concept", "quest", "collection"]);
  expect(TagKindSchema.options).toEqual(["tag", "link", "concept", "quest", "collection"]);
});

test.each([
  [TagTagIdSchema, "tag:foo_bar", true],
  [TagTagIdSchema, "tag:", true],
  [TagTagIdSchema, "collection:foo", false],
  [TagConceptIdSchema, "concept:anything at all", true],
  [TagQuestIdSchema, "quest:buy_milk", true],
  [TagQuestIdSchema, "Quest:buy_milk", false],
  [TagCollectionIdSchema, "collection:_", true],
  [TagLinkIdSchema, "link:https://example.com/a?b=1", true],
  [TagLinkIdSchema, "link:not a url", false],
  [TagIdSchema, "link:https://example.com", true],
  [TagIdSchema, "concept:x", true],
  [TagIdSchema, "person:x", false],
  [TagIdSchema, "tag", false],
])("%#: %s", (schema, id, accepted) => {
  expect(schema.safeParse(id).success).toBe(accepted);
});
