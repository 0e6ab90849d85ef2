import { join } from "node:path";
import type { JazzWorkspaceInvitation } from "@sundew/shared-model";
import { readJsonFile, writeFileAtomic } from "../json-file.ts";

/**
 * Invitations to addresses that have no account yet, by lower-case address, kept until an account with that
 * address signs up or calls (persisted in the back end's data folder when it has one).
 */
export class PendingInvitations {
  private readonly byAddress: Record<string, JazzWorkspaceInvitation[]>;
  private readonly file: string | null;
  /** Bumped by every change; a user found without waiting invitations is not looked up again until then. */
  private version = 0;
  private readonly checked = new Map<string, number>();

  constructor(dataDir: string | null) {
    this.file = dataDir ? join(dataDir, "pending-invitations.json") : null;
    this.byAddress = this.file ? readJsonFile<Record<string, JazzWorkspaceInvitation[]>>(this.file, {}) : {};
  }

  /** Whether the user's addresses need a look: something waits and nothing was found for it since the last change. */
  worthLooking(userId: string): boolean {
    return Object.keys(this.byAddress).length > 0 && this.checked.get(userId) !== this.version;
  }

  /** Notes that nothing waited for the user's addresses at this version. */
  nothingFor(userId: string): void {
    this.checked.set(userId, this.version);
  }

  add(address: string, invitation: JazzWorkspaceInvitation): void {
    const key = address.trim().toLowerCase();
    const waiting = this.byAddress[key] ?? [];
    if (waiting.some((i) => i.jazzWorkspaceId === invitation.jazzWorkspaceId)) return;
    this.byAddress[key] = [...waiting, invitation];
    this.save();
  }

  /** The invitations waiting for any of the addresses, without taking them. */
  for(addresses: readonly string[]): JazzWorkspaceInvitation[] {
    return addresses.flatMap((a) => this.byAddress[a.trim().toLowerCase()] ?? []);
  }

  /** Drops the invitations of the addresses once they are the account's own. */
  settle(addresses: readonly string[]): void {
    let changed = false;
    for (const a of addresses) {
      const key = a.trim().toLowerCase();
      if (key in this.byAddress) {
        delete this.byAddress[key];
        changed = true;
      }
    }
    if (changed) this.save();
  }

  private save(): void {
    this.version++;
    if (this.file) writeFileAtomic(this.file, JSON.stringify(this.byAddress));
  }
}
