import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, expect, it } from "vitest";
import { PendingInvitations } from "../src/backend/pending-invitations.ts";

const dirs: string[] = [];
afterEach(() => {
  for (const d of dirs.splice(0)) rmSync(d, { recursive: true, force: true });
});

const invitation = (id: string) => ({ name: `Workspace ${id}`, jazzWorkspaceId: id, invitedBy: "owner@example.com" });

it("keeps invitations by address across a restart, once per workspace, until the address settles them", () => {
  const dir = mkdtempSync(join(tmpdir(), "pending-"));
  dirs.push(dir);
  const first = new PendingInvitations(dir);
  first.add(" Late@Example.com ", invitation("co_z1"));
  first.add("late@example.com", invitation("co_z1"));
  first.add("late@example.com", invitation("co_z2"));
  first.add("other@example.com", invitation("co_z3"));
  expect(statSync(join(dir, "pending-invitations.json")).mode & 0o777).toBe(0o600);

  const restarted = new PendingInvitations(dir);
  expect(restarted.for(["LATE@example.com"]).map((i) => i.jazzWorkspaceId)).toEqual(["co_z1", "co_z2"]);
  restarted.settle(["late@example.com"]);
  expect(new PendingInvitations(dir).for(["late@example.com", "other@example.com"]).map((i) => i.jazzWorkspaceId)).toEqual(["co_z3"]);
});

it("looks up a user's addresses again only after the waiting list changed", () => {
  const pending = new PendingInvitations(null);
  expect(pending.worthLooking("user_a")).toBe(false);
  pending.add("late@example.com", invitation("co_z1"));
  expect(pending.worthLooking("user_a")).toBe(true);
  pending.nothingFor("user_a");
  expect(pending.worthLooking("user_a")).toBe(false);
  expect(pending.worthLooking("user_b")).toBe(true);
  pending.add("later@example.com", invitation("co_z2"));
  expect(pending.worthLooking("user_a")).toBe(true);
});
