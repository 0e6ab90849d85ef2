import { Chat } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { ArrowUpIcon, DatabaseIcon, GlobeIcon, PlusIcon, SquareIcon, XIcon, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { PromptInput, PromptInputAction, PromptInputActions, PromptInputTextarea } from "@/components/ui/prompt-input";
import { cn } from "@/lib/utils";
import { useChatEnvironment } from "./chat-environment";
import { submitChat, userTokenGetter } from "./chat-flow";
import { useDraftText, useUserMessageIds, useWorkspaceChatActions, type UserMessageIds } from "./chat-hooks";

const PLACEHOLDER = "Ask me anything...";

/** The prompt of the chat: disabled until the draft is known. */
export function ChatInput({ chatId }: { chatId: string }) {
  const ids = useUserMessageIds(chatId);
  return (
    <div className="shrink-0 p-2">
      {ids ? <ChatInputMessage chatId={chatId} ids={ids} /> : <ChatInputMessageNoop />}
    </div>
  );
}

/** The prompt box while the draft is not known yet. */
export function ChatInputMessageNoop() {
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  return (
    <PromptInput className="w-full">
      <PromptInputTextarea textareaRef={textareaRef} placeholder={PLACEHOLDER} disabled className="text-primary-foreground" />
    </PromptInput>
  );
}

/** The draft's text area with the tool toggles and the send/stop button. */
export function ChatInputMessage({ chatId, ids }: { chatId: string; ids: UserMessageIds }) {
  const { clerkUserId, workspaceId, focus, getToken } = useChatEnvironment();
  const chat = useCoState(Chat, chatId, { resolve: { messages: true } });
  const actions = useWorkspaceChatActions();
  const [text, setText] = useDraftText(ids.textPartId);
  const textareaRef = useRef<HTMLTextAreaElement>(null);

  const loaded = chat.$isLoaded;
  const isLoading = loaded && (chat.state === "ai" || chat.state === "pending");
  const draftLoaded = text !== null;

  useEffect(() => {
    if (focus === "chat") textareaRef.current?.focus();
  }, [focus, draftLoaded]);

  const handleSubmit = () =>
    void submitChat({
      chat: loaded ? chat : null,
      actions,
      messageLength: text?.length ?? 0,
      clerkUserId,
      workspaceId,
      chatId,
      getUserToken: userTokenGetter(getToken),
    });

  return (
    <PromptInput className="w-full" isLoading={isLoading} value={text ?? ""} onValueChange={setText} onSubmit={handleSubmit}>
      <PromptInputTextarea
        textareaRef={textareaRef}
        placeholder={PLACEHOLDER}
        disabled={!draftLoaded || isLoading}
        className="text-foreground"
      />
      <PromptInputActions className="w-full justify-between">
        <ChatConfigDisplay chatId={chatId} />
        <PromptInputAction tooltip={isLoading ? "Stop generation" : "Send message"}>
          <Button
            size="icon"
            aria-label={isLoading ? "Stop generation" : "Send message"}
            className="size-8 rounded-full"
            disabled={!loaded || chat.state === "error"}
            onClick={handleSubmit}
          >
            {isLoading ? <SquareIcon className="fill-current" /> : <ArrowUpIcon />}
          </Button>
        </PromptInputAction>
      </PromptInputActions>
    </PromptInput>
  );
}

type ConfigFlag = "useWebSearch" | "useNoteSearch";

interface ChatAction {
  key: "webSearch" | "noteSearch";
  title: string;
  description: string;
  icon: LucideIcon;
  flag: ConfigFlag;
}

/** The tool groups the AI may use, in the order they are shown. */
export const chatActionConf: readonly ChatAction[] = [
  {
    key: "webSearch",
    title: "Web access",
    description: "AI can access internet for searching, fact checking and reading websites.",
    icon: GlobeIcon,
    flag: "useWebSearch",
  },
  {
    key: "noteSearch",
    title: "Note tools",
    description:
      "AI can search your and your colleagues notes for information. In addition AI can create you notes, todo items, tags and collections.",
    icon: DatabaseIcon,
    flag: "useNoteSearch",
  },
];

function useChatConfig(chatId: string) {
  const chat = useCoState(Chat, chatId, { resolve: { config: true } });
  return chat.$isLoaded ? chat.config : null;
}

/** The toggle menu, then one chip per tool group that is on. */
export function ChatConfigDisplay({ chatId }: { chatId: string }) {
  const config = useChatConfig(chatId);
  return (
    <div className="flex flex-wrap items-center gap-1">
      <PromptInputAction tooltip="Mode selection">
        <span>
          <ChatConfigDropDown chatId={chatId} />
        </span>
      </PromptInputAction>
      {config &&
        chatActionConf
          .filter((action) => config[action.flag])
          .map((action) => <ChatConfigAction key={action.key} chatId={chatId} action={action} />)}
    </div>
  );
}

export function ChatConfigDropDown({ chatId }: { chatId: string }) {
  const config = useChatConfig(chatId);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline" size="icon" aria-label="AI tools" className="size-7 rounded-full">
          <PlusIcon />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent className="w-72">
        <DropdownMenuLabel>AI tools</DropdownMenuLabel>
        {chatActionConf.map((action) => (
          <DropdownMenuCheckboxItem
            key={action.key}
            checked={config?.[action.flag] ?? false}
            onCheckedChange={(checked) => config?.$jazz.set(action.flag, checked === true)}
          >
            <action.icon className="size-4 shrink-0" />
            <div className="flex flex-col">
              <span>{action.title}</span>
              <span className="text-xs text-muted-foreground">{action.description}</span>
            </div>
          </DropdownMenuCheckboxItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/** A chip of a tool group that is on; a click turns the group off. */
export function ChatConfigAction({ chatId, action }: { chatId: string; action: ChatAction }) {
  const config = useChatConfig(chatId);
  const [hovered, setHovered] = useState(false);
  return (
    <PromptInputAction tooltip={action.description}>
      <Button
        variant="outline"
        aria-label={action.title}
        aria-pressed={true}
        className="h-7 gap-0 rounded-full border-primary/70 bg-primary/10 px-2 text-primary"
        onPointerEnter={() => setHovered(true)}
        onPointerLeave={() => setHovered(false)}
        onClick={() => config?.$jazz.set(action.flag, false)}
      >
        <action.icon className="size-4" />
        <span
          className={cn(
            "overflow-hidden whitespace-nowrap transition-all duration-200 ease-in-out",
            hovered ? "mr-2 ml-1 max-w-40 opacity-100" : "max-w-0 opacity-0",
          )}
        >
          {action.title}
        </span>
        <XIcon className="size-3.5" />
      </Button>
    </PromptInputAction>
  );
}
