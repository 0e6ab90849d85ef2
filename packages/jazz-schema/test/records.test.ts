import { co } from "jazz-tools";
import { Attachment, ChatConfig, SdFile, SdImage } from "../src/index.ts";
import { groupWith, otherAccount, signedInAccount, synced } from "./support.ts";

test("an attachment loads as the kind its record is", async () => {
  const me = await signedInAccount();
  const owner = groupWith(me);
  const file = SdFile.create(
    { version: 1, kind: "file", fileName: "a.pdf", fileContentType: "application/pdf", content: co.fileStream().create(owner) },
    owner,
  );
  const image = SdImage.create(
    {
      version: 1,
      kind: "image",
      fileName: "a.png",
      fileContentType: "image/png",
      content: co.image().create({ original: co.fileStream().create(owner), originalSize: [1, 1], progressive: false }, owner),
    },
    owner,
  );
  const loaded = await Promise.all([file, image].map((a) => Attachment.load(a.$jazz.id)));
  expect(loaded.map((a) => (a.$isLoaded ? [a.kind, a.fileName] : null))).toEqual([
    ["file", "a.pdf"],
    ["image", "a.png"],
  ]);
});

test("contextNoteIds is one value: of two concurrent edits the later one wins whole", async () => {
  const me = await signedInAccount();
  const other = await otherAccount();
  const owner = await groupWith(me, other);
  const config = ChatConfig.create(
    { version: 2, useMemory: true, useWebSearch: true, useNoteSearch: true, contextNoteIds: [] },
    owner,
  );
  await synced(me);
  const theirs = await ChatConfig.load(config.$jazz.id, { loadAs: other });
  assert(theirs.$isLoaded);

  config.$jazz.set("contextNoteIds", ["mine_1", "mine_2"]);
  await vi.waitFor(() => expect(Date.now()).toBeGreaterThan(config.$jazz.lastUpdatedAt));
  theirs.$jazz.set("contextNoteIds", ["theirs"]);
  await synced(me, other);

  await vi.waitFor(() => expect(config.contextNoteIds).toEqual(["theirs"]));
  expect(theirs.contextNoteIds).toEqual(["theirs"]);
});
