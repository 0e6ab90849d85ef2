import { RelationRemovalError } from "@sundew/shared-model";
import { toast } from "@/components/ui/use-toast";
import { logger } from "@/logger";

/**
 * Reports a delete that failed, and tells whether the record is gone anyway. A delete that marked its record
 * deleted but could not remove every relation has deleted it: the toast says which relations stayed, and the
 * caller goes on as after a delete. Any other failure is logged as `message` and shown with it.
 */
export function reportDeleteFailure(message: string, error: unknown): { deleted: boolean } {
  logger().error(message, { error });
  const deleted = error instanceof RelationRemovalError;
  toast({ title: "Error", description: deleted ? error.message : message, variant: "destructive" });
  return { deleted };
}
