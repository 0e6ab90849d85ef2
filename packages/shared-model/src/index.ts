export { logger } from "./logger.ts";
export { NOTES_WEB_ORIGIN } from "./notes-web-origin.ts";
export * from "./object-id.ts";
export * from "./auth-metadata.ts";
export * from "./ai-tools/index.ts";
export * from "./workspace-actions/index.ts";
export * from "./chat-actions.ts";
export { liveRecords } from "./live-records.ts";
