import { co, Group, z } from "jazz-tools";
import { RECORD_VERSIONS } from "./versions.ts";
import { SundewWorkspace } from "./workspace.ts";

/** The user's list of workspaces, in the order they were added. */
export const SundewAccountRoot = co.map({
  version: z.number(),
  workspaces: co.list(SundewWorkspace),
});

SundewAccountRoot.withMigration(migrateAccountRoot);

/** The sync account; a fresh one gets its root from the migration. */
export const SundewAccount = co
  .account({
    profile: co.profile(),
    root: SundewAccountRoot,
  })
  .withMigration((account) => {
    if (account.$jazz.has("root")) return;
    // Both get the library's default owner: a new group administered by the account.
    const workspaces = co.list(SundewWorkspace).create([], { owner: Group.create({ owner: account }) });
    account.$jazz.set(
      "root",
      SundewAccountRoot.create(
        { version: RECORD_VERSIONS.SundewAccountRoot, workspaces },
        { owner: Group.create({ owner: account }) },
      ),
    );
  });

/** Root 1 -> 3 directly; 2 -> 3 drops the abandoned "workspacesV2" key. */
function migrateAccountRoot(root: SundewAccountRoot): undefined {
  if (root.version === 1) {
    root.$jazz.set("version", 3);
  } else if (root.version === 2) {
    try {
      root.$jazz.raw.delete("workspacesV2");
    } catch (error) {
      console.error("Error migrating workspaces:", error);
    }
    root.$jazz.set("version", 3);
  }
}

export type SundewAccountRoot = co.loaded<typeof SundewAccountRoot>;
export type SundewAccount = co.loaded<typeof SundewAccount>;
