export { logger } from "./logger.ts";
export * from "./tag-ids.ts";
export { RECORD_VERSIONS } from "./versions.ts";
export { Attachment, SdFile, SdImage, type SdAttachment } from "./attachment.ts";
export * from "./chat.ts";
export { Entry, Tag, Collection, Quest } from "./notes.ts";
export { createMemberRecord, createWorkspaceRecord, SundewWorkspace, SundewWorkspaceMember } from "./workspace.ts";
export { SundewAccount, SundewAccountRoot } from "./account.ts";
