/** The version every record is created with; older values exist only in stored records. */
export const RECORD_VERSIONS = {
  SundewAccountRoot: 3,
  SundewWorkspace: 5,
  SundewWorkspaceMember: 3,
  Entry: 5,
  Tag: 2,
  Collection: 1,
  Quest: 2,
  SdFile: 1,
  SdImage: 1,
  Chat: 4,
  ChatConfig: 2,
  ChatMessage: 1,
} as const;
