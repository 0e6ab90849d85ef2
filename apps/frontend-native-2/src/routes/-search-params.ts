import { z } from "zod";

/** Search parameters of "/app/$workspaceId": which dialog, column and layout the workspace shows. */
export const WorkspaceSearchParamsSchema = z.object({
  chatId: z.string().optional(),
  questId: z.string().optional(),
  tagId: z.string().optional(),
  collectionId: z.string().optional(),
  memberId: z.string().optional(),
  searchModal: z.enum(["search", "open"]).optional(),
  mode: z.enum(["journal", "focus"]).optional(),
  focus: z.enum(["note", "chat"]).optional(),
  menu: z.enum(["mounted", "hidden", "sheet"]).optional(),
  menuTab: z.enum(["notes", "collections", "todos"]).optional(),
});
export type WorkspaceSearchParams = z.infer<typeof WorkspaceSearchParamsSchema>;

/** Search parameters of "/app/mgmt/workspace-create": the proposed name and the future owner's auth id. */
export const WorkspaceCreateSearchParamsSchema = z.object({
  name: z.string().optional(),
  clerkId: z.string().optional(),
});
export type WorkspaceCreateSearchParams = z.infer<typeof WorkspaceCreateSearchParamsSchema>;
