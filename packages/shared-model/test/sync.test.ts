import { Entry } from "@sundew/jazz-schema";
import { actionsFor, createWorkspace, ids, otherAccount, signedInAccount, synced } from "./support.ts";

test("two members sharing the workspace group see each other's notes with their relations", async () => {
  const me = await signedInAccount();
  const other = await otherAccount();
  const shared = await createWorkspace(me, [
    { account: me, clerkId: "user_me" },
    { account: other, clerkId: "user_other" },
  ]);
  const mine = await actionsFor(shared.$jazz.id, me, "user_me");
  const tag = mine.actions.createNewTag({ name: "Shared" });
  await synced(me);

  const theirs = await actionsFor(shared.$jazz.id, other, "user_other");
  const note = theirs.actions.newNote({ text: "<p>from the other side</p>" });
  await theirs.actions.addTagToEntry({ tagId: tag, entryId: note.$jazz.id });
  await synced(other);

  await vi.waitFor(() => expect(ids(mine.workspace.notes)).toEqual([note.$jazz.id]));
  const seen = await Entry.load(note.$jazz.id, {
    resolve: { text: true, tags: { $each: { entries: true } } },
    loadAs: me,
  });
  assert(seen.$isLoaded);
  expect(seen.text.toString()).toBe("<p>from the other side</p>");
  expect(seen.creatorClerkUserId).toBe("user_other");
  expect(seen.tags.map((t) => [t.name, ids(t.entries)])).toEqual([["Shared", [note.$jazz.id]]]);
});
