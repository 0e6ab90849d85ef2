// @vitest-environment node
import { co, Group, type Account, type CoPlainText } from "jazz-tools";
import { createJazzTestAccount, getPeerConnectedToTestSyncServer, setupJazzTestSync } from "jazz-tools/testing";

// Three devices insert at one place of one text, one of them offline, so each device receives
// the others' insertions in another order. The list must read the same on all of them, with
// each device's run whole.
vi.setConfig({ testTimeout: 30_000 });

function goOffline(account: Account): void {
  for (const peer of Object.values(account.$jazz.localNode.syncManager.peers)) peer.gracefulShutdown();
}

function goOnline(account: Account): void {
  account.$jazz.localNode.syncManager.addPeer(getPeerConnectedToTestSyncServer());
}

/** Every order of `items`. */
function orders<T>(items: readonly T[]): T[][] {
  if (items.length <= 1) return [[...items]];
  return items.flatMap((item, i) => orders([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]));
}

async function threeDevices(stored: string): Promise<{ accounts: Account[]; texts: CoPlainText[] }> {
  await setupJazzTestSync();
  const accounts = [await createJazzTestAccount({ isCurrentActiveAccount: true }), await createJazzTestAccount(), await createJazzTestAccount()];
  const created = Group.create({ owner: accounts[0]! });
  for (const account of accounts.slice(1)) created.addMember(account, "writer");
  const group = await Group.load(created.$jazz.id, { loadAs: accounts[0]! });
  if (!group.$isLoaded) throw new Error("The shared group did not load");
  const text = co.plainText().create(stored, group);
  await accounts[0]!.$jazz.waitForAllCoValuesSync();
  const texts = [text];
  for (const account of accounts.slice(1)) {
    const loaded = await co.plainText().load(text.$jazz.id, { loadAs: account });
    if (!loaded.$isLoaded) throw new Error("A device could not load the text");
    texts.push(loaded);
  }
  return { accounts, texts };
}

const RUNS = ["aaa", "bbb", "ccc"];

/**
 * Each device writes its run with `edit` at its own clock reading (`at[i]` ms after a common
 * start), device 0 offline; the two online devices exchange their edits (each receives the
 * other's after its own), then the offline one comes back, sends its edit and receives theirs.
 * Returns the text as each device reads it afterwards.
 */
async function insertConcurrently(stored: string, edit: (run: string) => string, at: readonly number[]): Promise<string[]> {
  const { accounts, texts } = await threeDevices(stored);
  goOffline(accounts[0]!);
  const start = Date.now();
  const clock = vi.spyOn(Date, "now");
  try {
    for (const [i, text] of texts.entries()) {
      clock.mockReturnValue(start + at[i]!);
      text.$jazz.applyDiff(edit(RUNS[i]!));
    }
  } finally {
    clock.mockRestore();
  }
  await accounts[1]!.$jazz.waitForAllCoValuesSync();
  await accounts[2]!.$jazz.waitForAllCoValuesSync();
  await vi.waitFor(() => expect(texts[1]!.toString().length).toBe(stored.length + 6));
  await vi.waitFor(() => expect(texts[2]!.toString().length).toBe(stored.length + 6));
  goOnline(accounts[0]!);
  await accounts[0]!.$jazz.waitForAllCoValuesSync();
  await vi.waitFor(() => {
    for (const text of texts) expect(text.toString().length).toBe(stored.length + 9);
  });
  return texts.map((text) => text.toString());
}

const PLACES = [
  ["after the same character", "x", (run: string) => `x${run}`, (merged: string[]) => `x${merged.join("")}`],
  ["before the first character", "x", (run: string) => `${run}x`, (merged: string[]) => `${merged.join("")}x`],
  ["into an empty text", "", (run: string) => run, (merged: string[]) => merged.join("")],
] as const;

describe("insertions at one place by three devices, one of them offline", () => {
  // One clock reading for all three, as edits made in the same millisecond carry: only the
  // list's own order can tell them apart.
  it.each(PLACES)("made in the same millisecond %s read the same on every device, each run whole", async (_case, stored, edit, merged) => {
    const [first, ...others] = await insertConcurrently(stored, edit, [0, 0, 0]);
    expect(others).toEqual([first, first]);
    expect(orders(RUNS).map(merged)).toContain(first);
  });

  // Edits of different moments keep the order the list has always given them: after a
  // character and before one the newest comes first, at the end of an empty text the oldest.
  it.each([
    [...PLACES[0], "xcccbbbaaa"],
    [...PLACES[1], "cccbbbaaax"],
    [...PLACES[2], "aaabbbccc"],
  ] as const)("made a millisecond apart %s read in the order of their times", async (_case, stored, edit, _merged, expected) => {
    expect(await insertConcurrently(stored, edit, [0, 1, 2])).toEqual([expected, expected, expected]);
  });
});
