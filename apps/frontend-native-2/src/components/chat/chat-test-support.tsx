import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { SundewWorkspace, type SundewAccount } from "@sundew/jazz-schema";
import { workspaceChatActions } from "@sundew/shared-model";
import type { Account } from "jazz-tools";
import { JazzTestProvider } from "jazz-tools/react/testing";
import type { ReactNode } from "react";
import { createWorkspace, otherAccount, signedInAccount } from "../../../../../packages/shared-model/test/support.ts";
import { ChatEnvironmentProvider, type ChatEnvironment } from "./chat-environment";

export const CLERK_USER_ID = "user_me";

/** A signed-in account that is the only member ("user_me") of a fresh workspace. */
export async function chatFixture() {
  const me = await signedInAccount();
  const created = await createWorkspace(me, [{ account: me, clerkId: CLERK_USER_ID }]);
  const workspace = await SundewWorkspace.load(created.$jazz.id, {
    loadAs: me,
    resolve: { members: { $each: { chats: true } } },
  });
  if (!workspace.$isLoaded) throw new Error("workspace not loaded");
  const chats = workspace.members[CLERK_USER_ID].chats;
  const actions = workspaceChatActions({ workspaceId: workspace.$jazz.id, clerkUserId: CLERK_USER_ID, chats });
  return { me, workspace, workspaceId: workspace.$jazz.id, chats, actions };
}

export type ChatFixture = Awaited<ReturnType<typeof chatFixture>>;

/** A second account on its own node, seeing only what reached the sync server. */
export const observerAccount = otherAccount;

/** Grants `account` read access to everything the fixture's workspace group owns. */
export async function shareWorkspace(fixture: ChatFixture, account: Account) {
  const group = fixture.workspace.$jazz.owner;
  group.addMember(account, "reader");
  await fixture.me.$jazz.waitForAllCoValuesSync();
}

/** An environment for the chat column with recorded navigation. */
export function testEnvironment(fixture: ChatFixture, overrides: Partial<ChatEnvironment> = {}): ChatEnvironment {
  return {
    clerkUserId: CLERK_USER_ID,
    workspaceId: fixture.workspaceId,
    setChatIdParam: vi.fn(),
    focusChat: vi.fn(),
    getToken: vi.fn(async () => "token-1"),
    ...overrides,
  };
}

/** Providers of the chat column: the account, a fresh query cache and the environment. */
export function chatWrapper(account: SundewAccount, environment: ChatEnvironment, queryClient = new QueryClient()) {
  return function Wrapper({ children }: { children: ReactNode }) {
    return (
      <JazzTestProvider account={account}>
        <QueryClientProvider client={queryClient}>
          <ChatEnvironmentProvider value={environment}>{children}</ChatEnvironmentProvider>
        </QueryClientProvider>
      </JazzTestProvider>
    );
  };
}
