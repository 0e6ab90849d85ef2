import { z } from "zod";

/** Longest workspace name, in UTF-16 code units. */
export const WORKSPACE_NAME_MAX = 100;

/**
 * The creation form: a name of 1 to 100 UTF-16 code units. The limit is checked on
 * `length` itself, since the schema library's own maximum counts characters differently.
 */
export const WorkspaceFormSchema = z.object({
  name: z
    .string()
    .min(1, "Workspace name is required")
    .refine((name) => name.length <= WORKSPACE_NAME_MAX, "Workspace name is too long"),
});
export type WorkspaceFormData = z.infer<typeof WorkspaceFormSchema>;
