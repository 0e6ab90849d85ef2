import { z } from "zod";

/** Envelope of the back end's plain HTTP replies: data or an error message. */
export function apiResponseSchema<T extends z.ZodType>(dataSchema: T) {
  return z.union([
    z.object({ data: dataSchema, error: z.null() }),
    z.object({ data: z.null(), error: z.object({ message: z.string() }) }),
  ]);
}
