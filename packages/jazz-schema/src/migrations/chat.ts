import { Chat, ChatConfig } from "../chat.ts";
import { RECORD_VERSIONS } from "../versions.ts";

/** Chat 1 -> 4: state, then a config (web access off for old chats), then the stop fields. */
export function migrateChat(chat: Chat): undefined {
  if (chat.version === 1) {
    chat.$jazz.set("state", "human");
    chat.$jazz.set("version", 2);
  }
  if (chat.version === 2) {
    chat.$jazz.set(
      "config",
      ChatConfig.create(
        {
          version: RECORD_VERSIONS.ChatConfig,
          useMemory: true,
          useNoteSearch: true,
          useWebSearch: false,
          contextNoteIds: [],
        },
        { owner: chat.$jazz.owner },
      ),
    );
    chat.$jazz.set("version", 3);
  }
  if (chat.version === 3) {
    chat.$jazz.set("cancelled", false);
    chat.$jazz.set("errorText", "");
    chat.$jazz.set("version", 4);
  }
}

/** ChatConfig 1 -> 2: an empty `contextNoteIds`. */
export function migrateChatConfig(config: ChatConfig): undefined {
  if (config.version === 1) {
    config.$jazz.set("contextNoteIds", []);
    config.$jazz.set("version", 2);
  }
}
