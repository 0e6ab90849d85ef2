import { toError } from "@sundew/utils";

/**
 * A delete that marked its record deleted but could not remove every relation. The message
 * says so and names each failed removal, so the caller does not mistake it for a failed delete.
 */
export class RelationRemovalError extends Error {
  readonly failures: Error[];

  constructor(recordKind: string, attempted: number, failures: Error[]) {
    const causes = [...new Set(failures.map((failure) => failure.message))].join("; ");
    super(
      `The ${recordKind} was deleted, but ${failures.length} of ${attempted} relations could not be removed: ${causes}`,
    );
    this.name = "RelationRemovalError";
    this.failures = failures;
  }
}

/**
 * Runs every relation removal to its end, then fails with one error naming the removals
 * that failed, if any did.
 */
export async function removeAllRelations(recordKind: string, removals: Promise<unknown>[]): Promise<void> {
  const outcomes = await Promise.allSettled(removals);
  const failures = outcomes.flatMap((outcome) => (outcome.status === "rejected" ? [toError(outcome.reason)] : []));
  if (failures.length > 0) throw new RelationRemovalError(recordKind, removals.length, failures);
}
