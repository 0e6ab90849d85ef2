import { screen, fireEvent } from "@testing-library/react";
import { renderInWorkspace } from "@/test-support/router";
import { ChatContainer } from "./chat-container";
import { chatFixture, chatWrapper, testEnvironment } from "./chat-test-support";

// Making the member's first chat fails as often as `failing.left` says.
const failing = vi.hoisted(() => ({ left: 0 }));
vi.mock("@sundew/shared-model", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@sundew/shared-model")>();
  return {
    ...actual,
    workspaceChatActions: (...args: Parameters<typeof actual.workspaceChatActions>) => {
      const actions = actual.workspaceChatActions(...args);
      return {
        ...actions,
        createChat: (...inner: Parameters<typeof actions.createChat>) => {
          if (failing.left > 0) {
            failing.left--;
            throw new Error("The chat list could not be written");
          }
          return actions.createChat(...inner);
        },
      };
    },
  };
});

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });
const FIND = { timeout: 20_000 };

describe("starting the chat column", () => {
  it("a failed look-up of the member's chat shows the error with Retry instead of loading for ever; Retry opens the chat", async () => {
    failing.left = 1;
    const fixture = await chatFixture();
    const Wrapper = chatWrapper(fixture.me, testEnvironment(fixture));
    renderInWorkspace(
      <Wrapper>
        <ChatContainer />
      </Wrapper>,
      `/app/${fixture.workspaceId}`,
    );
    expect(await screen.findByText("Could not open the chat", {}, FIND)).toBeTruthy();
    expect(screen.getByText("The chat list could not be written")).toBeTruthy();
    expect(screen.queryByText("Initializing chat")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    const title = await screen.findByLabelText<HTMLInputElement>("Chat title", {}, FIND);
    expect(title.value).toBe("Chat title placeholder");
    expect(screen.queryByText("Could not open the chat")).toBeNull();
    expect(fixture.chats.length).toBe(1);
  });
});
