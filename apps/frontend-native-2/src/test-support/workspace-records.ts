// Records for the tests of the workspace screens: a workspace as the back end creates it.
import {
  Attachment,
  Collection,
  Entry,
  Quest,
  RECORD_VERSIONS,
  SundewWorkspace,
  SundewWorkspaceMember,
  Tag,
} from "@sundew/jazz-schema";
import { co, z, type Group } from "jazz-tools";

/** An empty workspace named `name` for the owner id `clerkId`, owned by `owner`. */
export function newWorkspace(owner: Group, name: string, clerkId: string) {
  return SundewWorkspace.create(
    {
      version: RECORD_VERSIONS.SundewWorkspace,
      deleted: false,
      name,
      clerkId,
      members: co.record(z.string(), SundewWorkspaceMember).create({}, owner),
      invitatedEmails: co.list(z.string()).create([], owner),
      activityFeed: co.feed(Entry).create([], owner),
      notes: co.list(Entry).create([], owner),
      tags: co.record(z.string(), Tag).create({}, owner),
      collections: co.list(Collection).create([], owner),
      quests: co.list(Quest).create([], owner),
      attachments: co.feed(Attachment).create([], owner),
    },
    owner,
  );
}
