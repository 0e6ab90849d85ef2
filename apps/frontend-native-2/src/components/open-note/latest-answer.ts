import type { NoteObjInIndex, NoteSearch } from "./note-search";

/** Where the answers go: the rows of the text last asked, or the error asking it failed with. */
export interface AnswerSink {
  rows(rows: NoteObjInIndex[], text: string): void;
  failed(error: unknown, text: string): void;
}

/**
 * Asks a search for each text typed and passes on an answer only when it is newer than the last one passed on:
 * an answer that arrives after the answer to a later text (out of order) is dropped, so the rows shown are never
 * those of an older text than the rows before.
 */
export class LatestAnswer {
  /** The ticket of the last text asked, and of the last answer passed on. */
  private asked = 0;
  private shown = 0;

  constructor(private readonly sink: AnswerSink) {}

  ask(search: NoteSearch, text: string): void {
    const ticket = ++this.asked;
    let answer: ReturnType<NoteSearch>;
    try {
      answer = search(text);
    } catch (error) {
      this.settle(ticket, () => this.sink.failed(error, text));
      return;
    }
    if (Array.isArray(answer)) {
      this.settle(ticket, () => this.sink.rows(answer, text));
      return;
    }
    answer.then(
      (rows) => this.settle(ticket, () => this.sink.rows(rows, text)),
      (error: unknown) => this.settle(ticket, () => this.sink.failed(error, text)),
    );
  }

  /** Drops every answer still on its way (the dialog closed). */
  cancel(): void {
    this.shown = this.asked;
  }

  private settle(ticket: number, pass: () => void): void {
    if (ticket <= this.shown) return;
    this.shown = ticket;
    pass();
  }
}
