import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { InvitationRow } from "./invitation-row.tsx";

/** A promise with its settlement in the test's hands. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const acceptInvite = vi.fn<(input: { workspaceId: string }) => Promise<string>>();
const load = vi.fn<(id: string) => Promise<{ result: unknown; error: null }>>();
const reload = vi.fn<() => Promise<void>>();
const pushed: unknown[] = [];

vi.mock("@clerk/clerk-react", () => ({ useUser: () => ({ user: { reload } }) }));
vi.mock("@/trpc/trpc-context", () => ({ useTRPC: () => ({ acceptInvite: { mutationOptions: () => ({ mutationFn: acceptInvite }) } }) }));
vi.mock("./load-workspace.ts", () => ({ loadWorkspace: () => load }));
vi.mock("./use-root-workspaces.ts", () => ({ useRootWorkspaces: () => ({ me: {}, workspaces: { $jazz: { push: (w: unknown) => pushed.push(w) } } }) }));

beforeEach(() => {
  acceptInvite.mockReset();
  load.mockReset();
  reload.mockReset();
  pushed.length = 0;
});

function renderRow() {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <InvitationRow invitation={{ name: "Harbour", jazzWorkspaceId: "co_zH", invitedBy: "owner@example.com" }} />
    </QueryClientProvider>,
  );
  return () => screen.getByRole("button") as HTMLButtonElement;
}

describe("accepting an invitation", () => {
  it("stays disabled through the call, the load and the user reload, and asks once however often it is pressed", async () => {
    const call = deferred<string>();
    const loaded = deferred<{ result: unknown; error: null }>();
    const reloaded = deferred<void>();
    acceptInvite.mockReturnValue(call.promise);
    load.mockReturnValue(loaded.promise);
    reload.mockReturnValue(reloaded.promise);
    const accept = renderRow();

    await act(async () => {
      fireEvent.click(accept());
      fireEvent.click(accept());
    });
    const steps: Array<[string, () => void]> = [
      ["the call", () => call.resolve("co_zH")],
      ["the load", () => loaded.resolve({ result: "workspace", error: null })],
      ["the reload", () => reloaded.resolve()],
    ];
    for (const [step, finish] of steps) {
      expect([step, accept().disabled, accept().textContent]).toEqual([step, true, "Accepting..."]);
      fireEvent.click(accept());
      await act(async () => finish());
    }
    // Joined: the row stays disabled until the reloaded metadata takes it away.
    expect(accept().disabled).toBe(true);
    expect(acceptInvite).toHaveBeenCalledTimes(1);
    expect(pushed).toEqual(["workspace"]);
    expect(screen.queryByText("Error occured while accepting invitation")).toBeNull();
  });

  it("shows the error once a refused call and the reload have ended", async () => {
    acceptInvite.mockRejectedValue(new Error("Invitation not found"));
    reload.mockResolvedValue(undefined);
    const accept = renderRow();
    await act(async () => fireEvent.click(accept()));
    expect(await screen.findByText("Error occured while accepting invitation")).toBeTruthy();
    expect(reload).toHaveBeenCalledTimes(1);
    expect(load).not.toHaveBeenCalled();
  });
});
