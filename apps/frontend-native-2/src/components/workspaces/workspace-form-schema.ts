import { z } from "zod";

/** The creation form: a name of 1 to 100 characters (UTF-16 code units). */
export const WorkspaceFormSchema = z.object({
  name: z.string().min(1, "Workspace name is required").max(100, "Workspace name is too long"),
});
export type WorkspaceFormData = z.infer<typeof WorkspaceFormSchema>;
