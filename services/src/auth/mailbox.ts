/** One e-mail the authentication stand-in "sent". */
export interface MailMessage {
  to: string;
  subject: string;
  code: string;
  sentAt: number;
}

/** The development mailbox: one-time codes go here instead of to a mail server. */
export class Mailbox {
  private readonly messages: MailMessage[] = [];
  private readonly listeners = new Set<(m: MailMessage) => void>();

  deliver(message: MailMessage): void {
    this.messages.push(message);
    for (const listener of this.listeners) listener(message);
  }

  /** Messages to one address (or all), oldest first. */
  list(to?: string): MailMessage[] {
    const wanted = to?.trim().toLowerCase();
    return this.messages.filter((m) => !wanted || m.to === wanted);
  }

  onMessage(listener: (m: MailMessage) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
