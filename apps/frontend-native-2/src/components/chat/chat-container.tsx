import { Chat } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { AlertCircleIcon } from "lucide-react";
import { useState } from "react";
import { FullContentLoading } from "@/components/feedback/full-content-loading";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Command, CommandEmpty, CommandInput, CommandItem, CommandList } from "@/components/ui/command";
import { Input } from "@/components/ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { logger } from "@/logger";
import { useChatEnvironment } from "./chat-environment";
import { useActiveChatId, useChats, useWorkspaceChatActions, type ActiveChatFailure } from "./chat-hooks";
import { ChatInput } from "./chat-input";
import { ChatMessagesContainer } from "./chat-messages";

/** The chat column of the main screen: header, messages and prompt of the active chat. */
export function ChatContainer() {
  const { focusChat } = useChatEnvironment();
  const [chatId, , failure] = useActiveChatId();
  return (
    <div className="flex h-full w-full flex-col overflow-hidden" onClick={focusChat}>
      {chatId ? (
        <>
          <ChatHeader chatId={chatId} />
          <ChatMessagesContainer chatId={chatId} />
          <ChatInput chatId={chatId} />
        </>
      ) : failure ? (
        <ChatStartFailure failure={failure} />
      ) : (
        <FullContentLoading>Initializing chat</FullContentLoading>
      )}
    </div>
  );
}

/** The column when the member's chat could not be found or made: what went wrong, and Retry. */
function ChatStartFailure({ failure }: { failure: ActiveChatFailure }) {
  return (
    <div className="flex h-full items-center justify-center p-4">
      <Alert variant="destructive" className="max-w-sm">
        <AlertCircleIcon />
        <AlertTitle>Could not open the chat</AlertTitle>
        <AlertDescription>
          <p>{failure.error.message}</p>
          <Button variant="outline" size="sm" className="mt-2" onClick={failure.retry}>
            Retry
          </Button>
        </AlertDescription>
      </Alert>
    </div>
  );
}

export function ChatHeader({ chatId }: { chatId: string }) {
  return (
    <div className="flex h-8 shrink-0 items-center gap-1 px-2">
      <ChatHistory />
      <ChatTitle chatId={chatId} />
      <NewChatButton />
    </div>
  );
}

/** The member's chats, newest first, searchable by title; choosing one makes it active. */
export function ChatHistory() {
  const chats = useChats();
  const [, setActiveChatId] = useActiveChatId();
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="xs">
          Chat history
        </Button>
      </PopoverTrigger>
      <PopoverContent className="h-[350px] p-0">
        <Command>
          <CommandInput placeholder="Search chats..." />
          <CommandList>
            <CommandEmpty>Could not find chat</CommandEmpty>
            {chats?.map((chat) =>
              chat.$isLoaded ? (
                <CommandItem
                  key={chat.$jazz.id}
                  value={chat.$jazz.id}
                  keywords={[chat.title]}
                  onSelect={(chatId) => {
                    setActiveChatId(chatId);
                    setOpen(false);
                  }}
                >
                  {chat.title}
                </CommandItem>
              ) : null,
            )}
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}

/** The chat's title as an editable field; every change is stored as typed. */
export function ChatTitle({ chatId }: { chatId: string }) {
  const chat = useCoState(Chat, chatId);
  if (!chat.$isLoaded) return null;
  return (
    <Input
      aria-label="Chat title"
      value={chat.title}
      onChange={(event) => chat.$jazz.set("title", event.target.value)}
      className="h-6 min-w-0 flex-1 border-transparent px-1 text-xs font-semibold shadow-none hover:border-input md:text-xs"
    />
  );
}

/** Starts a new chat and makes it active. */
export function NewChatButton() {
  const chats = useChats();
  const actions = useWorkspaceChatActions();
  const [, setActiveChatId] = useActiveChatId();
  const createChat = () => {
    if (!chats || !actions) {
      logger().warn("Cannot create chat - chats not loaded");
      return;
    }
    const chat = actions.createChat();
    logger().info("Created new chat", { chatId: chat.$jazz.id });
    setActiveChatId(chat.$jazz.id);
  };
  return (
    <Button variant="ghost" size="xs" onClick={createChat}>
      New Chat
    </Button>
  );
}
