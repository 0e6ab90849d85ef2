import { act } from "@testing-library/react";
import { renderInWorkspace } from "@/test-support/router";
import type { ChatEnvironment } from "./chat-environment";
import { useWorkspaceChatEnvironment } from "./workspace-chat";

const getToken = vi.fn(async () => "token-from-clerk");
vi.mock("@clerk/clerk-react", () => ({ useAuth: () => ({ getToken }) }));
vi.mock("@/state/use-current-user", () => ({ useCurrentUser: () => ({ id: "user_me" }) }));

function renderEnvironment(start: string) {
  const seen: { current: ChatEnvironment | null } = { current: null };
  function Probe() {
    seen.current = useWorkspaceChatEnvironment();
    return null;
  }
  const { router } = renderInWorkspace(<Probe />, start);
  return { seen, router };
}

async function settled(seen: { current: ChatEnvironment | null }) {
  await vi.waitFor(() => expect(seen.current).not.toBeNull());
  return seen.current!;
}

describe("useWorkspaceChatEnvironment", () => {
  it("reads the user, the workspace and the chat's search parameters", async () => {
    const { seen } = renderEnvironment("/app/co_zWs?chatId=co_zChat&focus=note");
    const environment = await settled(seen);
    expect(environment).toMatchObject({
      clerkUserId: "user_me",
      workspaceId: "co_zWs",
      chatIdParam: "co_zChat",
      focus: "note",
    });
    await expect(environment.getToken({ template: "sd-main" })).resolves.toBe("token-from-clerk");
    expect(getToken).toHaveBeenCalledWith({ template: "sd-main" });
  });

  it.each([
    ["choosing a chat sets chatId and keeps the rest", (e: ChatEnvironment) => e.setChatIdParam("co_zNew"), { chatId: "co_zNew", tagId: "t1", focus: "note" }],
    ["no chat removes chatId", (e: ChatEnvironment) => e.setChatIdParam(null), { tagId: "t1", focus: "note" }],
    ["focusing the chat sets focus", (e: ChatEnvironment) => e.focusChat(), { chatId: "co_zOld", tagId: "t1", focus: "chat" }],
  ])("%s", async (_name, change, search) => {
    const { seen, router } = renderEnvironment("/app/co_zWs/co_zNote?chatId=co_zOld&tagId=t1&focus=note");
    const environment = await settled(seen);
    await act(async () => change(environment));
    await vi.waitFor(() => expect(router.state.location.search).toEqual(search));
    expect(router.state.location.pathname).toBe("/app/co_zWs/co_zNote");
  });
});
