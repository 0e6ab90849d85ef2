import { describe, expect, it } from "vitest";
import { forgetKeptSearchWhenSignedOut } from "@/auth/app-clerk-loader";
import { forgetKeptSearch, onKeptSearchForgotten } from "./forget-kept-search";
import { KEPT_ENTRIES_DATABASE } from "./kept-entries";
import { KEPT_SEARCHERS_DATABASE } from "./kept-searchers";

/** A local store whose deletions answer at once, with an error for the names in `failing`. */
function storeDeleting(calls: string[], failing: string[] = []): IDBFactory {
  return {
    deleteDatabase(name: string) {
      calls.push(`delete ${name}`);
      const deletion = { error: failing.includes(name) ? new DOMException("refused") : null } as unknown as IDBOpenDBRequest;
      queueMicrotask(() => (failing.includes(name) ? deletion.onerror : deletion.onsuccess)?.call(deletion, new Event("done")));
      return deletion;
    },
  } as unknown as IDBFactory;
}

describe("forgetting the kept search", () => {
  it("lets the page's holders go first, then deletes both databases", async () => {
    const calls: string[] = [];
    const stop = onKeptSearchForgotten(() => calls.push("dropped"));
    try {
      await forgetKeptSearch(storeDeleting(calls));
    } finally {
      stop();
    }
    expect(calls).toEqual(["dropped", `delete ${KEPT_ENTRIES_DATABASE}`, `delete ${KEPT_SEARCHERS_DATABASE}`]);
  });

  it("fails when a database cannot be deleted", async () => {
    await expect(forgetKeptSearch(storeDeleting([], [KEPT_SEARCHERS_DATABASE]))).rejects.toThrow("refused");
  });

  it.each<[string, unknown, number]>([
    ["nobody signed in", null, 1],
    ["a signed-in user", { id: "user_1" }, 0],
    ["the client still loading", undefined, 0],
  ])("an authentication event with %s forgets it %i times", async (_, user, times) => {
    let forgotten = 0;
    forgetKeptSearchWhenSignedOut(async () => void (forgotten += 1))({ user });
    await Promise.resolve();
    expect(forgotten).toBe(times);
  });
});
