import { SundewWorkspace } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { RichTextEditor } from "@/components/editor";
import { InlineNameField } from "@/components/object-picker/inline-name-field";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useWorkspaceActions } from "@/state/workspace-actions";

/** One member of the current workspace: the name and profile, editable only by that member. */
export function WorkspaceMemberDetails({ memberId }: { memberId: string }) {
  const workspaceId = useCurrentWorkspaceId();
  const user = useCurrentUser();
  const actions = useWorkspaceActions();
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { members: { $each: { profile: true, $onError: "catch" } } },
  });
  if (!workspace.$isLoaded || !actions) return <p>Loading...</p>;
  const member = workspace.members[memberId];
  if (!member?.$isLoaded) return <p>User not found</p>;
  const isMe = memberId === user.id;

  return (
    <div className="flex h-[72vh] max-h-[40rem] flex-col gap-4 overflow-y-auto">
      <section className="flex flex-col gap-1">
        <h3 className="text-sm font-semibold text-muted-foreground">Name</h3>
        {isMe ? (
          <InlineNameField value={member.name} onChange={(name) => member.$jazz.set("name", name)} aria-label="Member name" />
        ) : (
          <p className="px-1">{member.name}</p>
        )}
      </section>
      <section className="flex flex-1 flex-col gap-1">
        <h3 className="text-sm font-semibold text-muted-foreground">Description</h3>
        <RichTextEditor
          key={member.$jazz.id}
          value={member.profile}
          uploadFile={actions.uploadFile({ cb: () => undefined })}
          placeholder="Add profile description..."
          label="Profile description"
          autofocus="end"
          readonly={!isMe}
        />
      </section>
    </div>
  );
}
