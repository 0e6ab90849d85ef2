import { getRichTextSchema, parseStoredHtml, serializeStoredHtml } from "@sundew/shared-tiptap";
import type { Editor } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import { act } from "@testing-library/react";
import { LocalNode } from "cojson";
import { co, Group, type Account, type CoRichText } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/react/testing";
import { getPeerConnectedToTestSyncServer } from "jazz-tools/testing";
import { renderEditor, typeAtCaret } from "./editor-test-support.tsx";
import { randomSequence } from "../../test-support/random-sequence.ts";

// Three editors, each on its own account, type into one value through the sync server while
// what each sends and receives is held back and let through in random order.
vi.setConfig({ testTimeout: 120_000 });

type Channel = { push(message: unknown): void };

/** An account's link to the sync server whose messages, both ways, wait until let through. */
class HeldLink {
  private readonly held: { toServer: [Channel["push"], unknown[]]; fromServer: [Channel["push"], unknown[]] };

  constructor(account: Account) {
    const { syncManager } = account.$jazz.localNode;
    for (const peer of Object.values(syncManager.peers)) peer.gracefulShutdown();
    const peer = getPeerConnectedToTestSyncServer();
    const hold = (channel: Channel): [Channel["push"], unknown[]] => {
      const deliver = channel.push.bind(channel);
      const queue: unknown[] = [];
      channel.push = (message) => void queue.push(message);
      return [deliver, queue];
    };
    this.held = { toServer: hold(peer.outgoing as unknown as Channel), fromServer: hold(peer.incoming as unknown as Channel) };
    syncManager.addPeer(peer);
  }

  get pending(): number {
    return this.held.toServer[1].length + this.held.fromServer[1].length;
  }

  /** Lets the first `count` messages of one direction through, in the order they were sent. */
  release(direction: "toServer" | "fromServer", count: number): void {
    const [deliver, queue] = this.held[direction];
    for (const message of queue.splice(0, count)) deliver(message);
  }

  releaseAll(): void {
    this.release("toServer", Infinity);
    this.release("fromServer", Infinity);
  }
}

const WHITESPACE = /[ \t]/;

/**
 * Positions in text blocks where typing or splitting cannot cut a word: with whitespace or a
 * block's edge on both sides (a letter just before the caret may be the start of a word
 * another client is still typing).
 */
function safePositions(doc: ProseMirrorNode): number[] {
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock || node.type.spec.code) return true;
    const start = pos + 1;
    const end = start + node.content.size;
    const text = node.textBetween(0, node.content.size, undefined, "\ufffc");
    for (let at = start; at <= end; at++) {
      const before = text[at - start - 1];
      const after = text[at - start];
      const clear = (char: string | undefined) => char === undefined || WHITESPACE.test(char);
      if (clear(before) && clear(after)) positions.push(at);
    }
    return false;
  });
  return positions;
}

/** The position right after the word the value starts with, "start", where any client may type; none when it is gone. */
function afterFirstWord(doc: ProseMirrorNode): number | undefined {
  let found: number | undefined;
  doc.descendants((node, pos) => {
    if (found !== undefined) return false;
    if (!node.isTextblock) return true;
    const at = node.textBetween(0, node.content.size, undefined, "\ufffc").indexOf("start");
    if (at >= 0) found = pos + 1 + at + "start".length;
    return false;
  });
  return found;
}

/** Whitespace characters of the document, each as its position. */
function whitespacePositions(doc: ProseMirrorNode): number[] {
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    for (const [i, char] of Array.from(node.text!).entries()) if (WHITESPACE.test(char)) positions.push(pos + i);
    return false;
  });
  return positions;
}

interface Client {
  editor: Editor;
  value: CoRichText;
  link: HeldLink;
  letter: string;
  /** Runs of words typed one after another at the caret, oldest first. */
  runs: string[][];
}

const caretAt = (editor: Editor, pos: number) =>
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));

/** The text of every block, one line each: what the words are looked up in. */
const textOf = (doc: ProseMirrorNode) => doc.textBetween(0, doc.content.size, "\n");

async function settle(): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

/**
 * Three editors take `steps` random steps. With `samePlace`, one of the caret moves goes
 * right after the first word, so the editors also type at one place at once, each unseen by
 * the others while their sync is held back, and in the same millisecond.
 */
async function runSession(seed: number, steps: number, samePlace = false) {
  await setupJazzTestSync();
  const accounts = [
    await createJazzTestAccount({ isCurrentActiveAccount: true }),
    await createJazzTestAccount(),
    await createJazzTestAccount(),
  ];
  const created = Group.create({ owner: accounts[0]! });
  for (const account of accounts.slice(1)) created.addMember(account, "writer");
  const group = await Group.load(created.$jazz.id, { loadAs: accounts[0]! });
  if (!group.$isLoaded) throw new Error("The shared group did not load");
  const first = co.richText().create("<p>start</p><p>end</p>", group);
  await accounts[0]!.$jazz.waitForAllCoValuesSync();

  const clients: Client[] = [];
  for (const [i, account] of accounts.entries()) {
    const value = i === 0 ? first : await co.richText().load(first.$jazz.id, { loadAs: account });
    if (!value.$isLoaded) throw new Error(`Client ${i} cannot load the value`);
    const { editor } = await renderEditor({ value }, account);
    clients.push({ editor, value, link: new HeldLink(account), letter: "abc"[i]!, runs: [[]] });
  }

  const random = randomSequence(seed);
  const pick = <T,>(items: readonly T[]): T => items[random(items.length)]!;
  let words = 0;
  // Edits at one place are told apart by their times first; with the clock standing still for
  // ten steps at a time, the editors' edits there also share their millisecond.
  const started = Date.now();
  let step = 0;
  const clock = samePlace ? vi.spyOn(LocalNode.prototype, "stampNow").mockImplementation(() => started + Math.floor(step / 10)) : undefined;
  for (; step < steps; step++) {
    const client = pick(clients);
    const { editor } = client;
    const action = random(20);
    if (action < 7) {
      // Go on typing at the caret: a word, with a space or tab before it.
      const word = `${client.letter}${(words++).toString(26).replace(/\d/g, (d) => "qrstuvwxyz"[Number(d)]!)}k`;
      typeAtCaret(editor, `${pick([" ", "\t", "  "])}${word}`);
      client.runs.at(-1)!.push(word);
    } else if (action < 9) {
      // Move the caret to another place where a word may start.
      const shared = samePlace && action === 8 ? afterFirstWord(editor.state.doc) : undefined;
      const positions = shared === undefined ? safePositions(editor.state.doc) : [shared];
      if (positions.length > 0) {
        caretAt(editor, pick(positions));
        client.runs.push([]);
      }
    } else if (action < 11) {
      // A run of spaces and tabs at the caret.
      typeAtCaret(editor, pick(["   ", "\t", " \t ", "\t\t"]));
    } else if (action < 13) {
      // Delete one or a few whitespace characters somewhere.
      const spaces = whitespacePositions(editor.state.doc);
      if (spaces.length > 0) {
        const at = pick(spaces);
        editor.view.dispatch(editor.state.tr.delete(at, at + 1));
        client.runs.push([]);
      }
    } else if (action < 14) {
      // Bold or italic over a stretch of text.
      const from = random(editor.state.doc.content.size);
      const to = Math.min(editor.state.doc.content.size, from + 1 + random(12));
      const mark = editor.schema.marks[pick(["bold", "italic"])]!;
      editor.view.dispatch(editor.state.tr.addMark(from, to, mark.create()));
    } else if (action < 15) {
      // Split the paragraph where a word may start.
      const positions = safePositions(editor.state.doc);
      if (positions.length > 0) {
        caretAt(editor, pick(positions));
        editor.commands.splitBlock();
        client.runs.push([]);
      }
    } else {
      // Let some of what one client sent or is to receive through, in order, late.
      const link = pick(clients).link;
      link.release(pick(["toServer", "fromServer"] as const), 1 + random(6));
    }
    await settle();
  }

  clock?.mockRestore();

  // Let everything through until nothing is held any more.
  for (let round = 0; round < 200; round++) {
    for (const { link } of clients) link.releaseAll();
    await settle();
    if (clients.every(({ link }) => link.pending === 0) && round > 3) {
      const texts = clients.map(({ editor }) => serializeStoredHtml(editor.state.doc));
      if (texts.every((text) => text === texts[0]) && clients.every(({ value }) => value.toString() === clients[0]!.value.toString())) break;
    }
  }
  return clients;
}

describe("three editors typing into one value with sync held back and let through late", () => {
  // Seeds 2, 3, 6, 9 and 12 split or reordered words before an edit was written against the
  // characters just before the caret; seed 11 lost a word to two marks put around it at once
  // before tags were written whole (each edit reused part of a tag the other changed, and the
  // merged text read the tags' letters as text). They stay in the table. Typing also at one
  // place, in one millisecond, found that the list read such insertions in the order they
  // arrived (the editors kept the same words in different orders), that a paragraph emptied or
  // filled by another device made the steps fail (the caret then kept its number in another
  // document), and that a caret inside a stretch of blocks changed at once moved to its start.
  it.each([
    ...[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((seed) => [seed, "anywhere", false] as const),
    ...[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((seed) => [seed, "also right after one word at once", true] as const),
  ])("seed %i, typing %s: every editor ends with the same text and every word typed, whole and in order", async (seed, _where, samePlace) => {
    const clients = await runSession(seed, 160, samePlace);
    // Every value holds the same text, and every editor shows the document it reads as. (Edits
    // of the markup at once can merge into a text that is no stored form; an editor shows it as
    // it reads it and writes it back in the stored form with its next change.)
    const stored = clients[0]!.value.toString();
    const shown = serializeStoredHtml(parseStoredHtml(stored, getRichTextSchema()));
    for (const { editor, value } of clients) {
      expect(value.toString()).toBe(stored);
      expect(serializeStoredHtml(editor.state.doc)).toBe(shown);
    }
    const text = textOf(clients[0]!.editor.state.doc);
    for (const { runs } of clients) {
      for (const run of runs) {
        const positions = run.map((word) => text.indexOf(word));
        for (const [i, word] of run.entries()) expect(positions[i], `"${word}" in ${JSON.stringify(text)}`).toBeGreaterThanOrEqual(0);
        // A run typed one word after another reads in that order.
        expect(positions).toEqual([...positions].sort((a, b) => a - b));
      }
    }
    expect(text).toContain("start");
    expect(text).toContain("end");
  });
});
