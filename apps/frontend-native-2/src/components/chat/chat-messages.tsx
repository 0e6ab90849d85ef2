import { Chat, ChatMessage, ChatMessagePart, ChatMessageReasoningPart, ChatMessageTextPart } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import {
  AlertCircleIcon,
  BrainIcon,
  CheckIcon,
  ChevronDownIcon,
  ChevronRightIcon,
  CopyIcon,
  FileCheckIcon,
  LinkIcon,
  MessageCircleIcon,
} from "lucide-react";
import { ScrollArea as ScrollAreaPrimitive } from "radix-ui";
import { useEffect, useRef, useState } from "react";
import { useStickToBottom } from "use-stick-to-bottom";
import { Spinner } from "@/components/feedback/spinner";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "@/components/ui/collapsible";
import { Markdown } from "@/components/ui/markdown";
import { MessageLoading } from "@/components/ui/message-loading";
import { ScrollBar } from "@/components/ui/scroll-area";
import { safeSourceHref } from "@/components/ui/source";
import { logError } from "@/logger";
import { cn } from "@/lib/utils";
import { useChatEnvironment } from "./chat-environment";
import { retryChat, userTokenGetter } from "./chat-flow";
import { ChatMarkdown } from "./tools/chat-markdown";
import { RenderToolPart } from "./tools/render-tool-part";

/** The scrolling list of the chat's messages, kept at the bottom while the user is there. */
export function ChatMessagesContainer({ chatId }: { chatId: string }) {
  const chat = useCoState(Chat, chatId, { resolve: { messages: true } });
  const { scrollRef, contentRef, isAtBottom, scrollToBottom } = useStickToBottom();
  const hasHistory = chat.$isLoaded && chat.messages.length > 1;
  return (
    <div className="relative min-h-0 flex-1">
      <ScrollAreaPrimitive.Root className="relative h-full overflow-hidden">
        <ScrollAreaPrimitive.Viewport ref={scrollRef} className="h-full w-full px-4 pt-2 [&>div]:!block">
          {/* A log region: screen readers read out the messages and answers as they are added. */}
          <div ref={contentRef} role="log" aria-live="polite" aria-label="Messages">
            {hasHistory ? <ChatMessagesDisplay chatId={chatId} /> : <EmptyChatSuggestions />}
          </div>
        </ScrollAreaPrimitive.Viewport>
        <ScrollBar />
      </ScrollAreaPrimitive.Root>
      {!isAtBottom && (
        <Button
          variant="outline"
          size="icon"
          aria-label="Scroll to bottom"
          className="absolute bottom-4 right-4 z-10 size-8 rounded-full"
          onClick={() => void scrollToBottom()}
        >
          <ChevronDownIcon />
        </Button>
      )}
    </div>
  );
}

export function EmptyChatSuggestions() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 py-12 text-center">
      <div className="relative flex size-12 items-center justify-center rounded-full border">
        <div className="absolute inset-0 animate-pulse rounded-full bg-primary/20 blur-md" />
        <MessageCircleIcon className="relative size-6" />
      </div>
      <h3 className="text-lg font-semibold">Start a conversation</h3>
      <p className="max-w-xs text-sm text-muted-foreground">
        Ask me anything about your notes, ideas, or how I can help you organize your thoughts.
      </p>
    </div>
  );
}

/** Every message but the draft, then the status of the chat's turn. */
export function ChatMessagesDisplay({ chatId }: { chatId: string }) {
  const chat = useCoState(Chat, chatId, { resolve: { messages: { $each: { parts: true, $onError: "catch" } } } });
  if (!chat.$isLoaded) return <div className="text-sm text-muted-foreground">Loading chat history...</div>;
  const history = chat.messages.slice(0, -1);
  return (
    <div className="flex flex-col gap-4 pb-4">
      {history.map((message) =>
        message ? <ChatMessageDisplayContainer key={message.$jazz.id} messageId={message.$jazz.id} /> : null,
      )}
      <ChatRunStatusDisplay chatId={chatId} />
    </div>
  );
}

const COPIED_FOR_MS = 2000;
const MESSAGE_TEXTS = { parts: { $each: { text: true, $onError: "catch" } } } as const;

/**
 * Copies the message's text parts, joined in order with no separator. The texts are kept loaded, so the
 * clipboard is written within the click itself (the web view refuses a write that comes later, after the
 * click's user gesture has passed); "Copied" shows once the clipboard has taken the text.
 */
function CopyMessageButton({ messageId }: { messageId: string }) {
  const message = useCoState(ChatMessage, messageId, { resolve: MESSAGE_TEXTS });
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    const text = message.$isLoaded
      ? message.parts.map((part) => (part.$isLoaded && part.type === "text" ? part.text.toString() : "")).join("")
      : "";
    await navigator.clipboard.writeText(text);
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
  };
  const label = copied ? "Copied" : "Copy message";
  return (
    <Button
      variant="link"
      size="xs"
      aria-label={label}
      title={label}
      className="invisible px-0 group-hover:visible"
      onClick={() => void copy().catch(logError("Failed to copy message"))}
    >
      {copied ? <CheckIcon /> : <CopyIcon />}
    </Button>
  );
}

/** One message: the user's as a bubble on the right, the others full width. */
export function ChatMessageDisplayContainer({ messageId }: { messageId: string }) {
  const message = useCoState(ChatMessage, messageId, { resolve: { parts: true } });
  if (!message.$isLoaded) return null;
  const partIds = message.parts.flatMap((part) => (part ? [part.$jazz.id] : []));
  if (message.role === "user") {
    return (
      <div className="group flex flex-col items-end" data-role="user">
        <div className="max-w-[90%] rounded-2xl bg-primary px-3 py-2 text-primary-foreground sm:max-w-[75%] [&_a]:text-accent/70">
          <RenderMessageParts partIds={partIds} />
        </div>
        <CopyMessageButton messageId={messageId} />
      </div>
    );
  }
  return (
    <div className="group flex flex-col items-start" data-role={message.role}>
      <div className="w-[95%]">
        <RenderMessageParts partIds={partIds} />
      </div>
      <CopyMessageButton messageId={messageId} />
    </div>
  );
}

export function RenderMessageParts({ partIds }: { partIds: string[] }) {
  return (
    <div className="flex flex-col gap-2">
      {partIds.map((partId) => (
        <RenderSinglePart key={partId} partId={partId} />
      ))}
    </div>
  );
}

/** One part of a message, drawn by its type; data, file and step-start parts draw nothing. */
export function RenderSinglePart({ partId }: { partId: string }) {
  const part = useCoState(ChatMessagePart, partId);
  if (!part.$isLoaded) return null;
  switch (part.type) {
    case "text":
      return <RenderTextUiPart partId={partId} />;
    case "reasoning":
      return <RenderReasoningPart partId={partId} />;
    case "tool":
      return <RenderToolPart toolPartId={partId} />;
    case "source-url":
      return <RenderSourceUrlPart url={part.url} title={part.title} />;
    case "source-document":
      return <RenderSourceDocumentPart filename={part.filename} />;
    default:
      return null;
  }
}

export function RenderTextUiPart({ partId }: { partId: string }) {
  const part = useCoState(ChatMessageTextPart, partId, { resolve: { text: true } });
  if (!part.$isLoaded) return null;
  return <ChatMarkdown id={partId}>{part.text.toString()}</ChatMarkdown>;
}

export function RenderReasoningPart({ partId }: { partId: string }) {
  const part = useCoState(ChatMessageReasoningPart, partId, { resolve: { text: true } });
  const [open, setOpen] = useState(false);
  if (!part.$isLoaded) return null;
  const Chevron = open ? ChevronDownIcon : ChevronRightIcon;
  return (
    <Collapsible open={open} onOpenChange={setOpen}>
      <CollapsibleTrigger className="flex items-center gap-1 text-xs text-muted-foreground hover:text-foreground">
        <BrainIcon className="size-3.5" aria-hidden />
        Thinking
        <Chevron className="size-3.5" aria-hidden />
      </CollapsibleTrigger>
      <CollapsibleContent className="mt-1 rounded-md border bg-muted p-2 text-xs text-muted-foreground">
        <Markdown id={partId}>{part.text.toString()}</Markdown>
      </CollapsibleContent>
    </Collapsible>
  );
}

/** A cited page: its title (or address) as a link that opens outside; only http(s) addresses are followed. */
export function RenderSourceUrlPart({ url, title }: { url: string; title: string | undefined }) {
  const href = safeSourceHref(url);
  const className = "inline-flex items-center gap-1 text-xs text-purple-500";
  const content = (
    <>
      <LinkIcon className="size-3" aria-hidden />
      {title ?? url}
    </>
  );
  return href ? (
    <a href={href} target="_blank" rel="noopener noreferrer" className={className}>
      {content}
    </a>
  ) : (
    <span className={className}>{content}</span>
  );
}

export function RenderSourceDocumentPart({ filename }: { filename: string }) {
  return (
    <div className="flex items-center gap-1 text-xs text-purple-500">
      <FileCheckIcon className="size-3" aria-hidden />
      {filename}
    </div>
  );
}

/** Under the messages: who has the turn, and the error panel with Retry. */
export function ChatRunStatusDisplay({ chatId }: { chatId: string }) {
  const { clerkUserId, workspaceId, getToken } = useChatEnvironment();
  const chat = useCoState(Chat, chatId, { resolve: { messages: { $each: { $onError: "catch" } } } });
  if (!chat.$isLoaded) return null;
  switch (chat.state) {
    case "human":
      return null;
    case "pending":
      return <Spinner className="h-4 w-4 border-2" />;
    case "ai":
      return <MessageLoading />;
    case "error": {
      const hasReply = chat.messages.some((message) => message.$isLoaded && message.role === "assistant");
      const retry = () =>
        retryChat({ chat, clerkUserId, workspaceId, getUserToken: userTokenGetter(getToken) }).catch(
          logError("Failed to retry chat"),
        );
      return (
        <Alert variant="destructive">
          <AlertCircleIcon className="size-4" />
          <AlertTitle>{chat.errorText || "Error while generating response"}</AlertTitle>
          <AlertDescription>
            {hasReply ? (
              <Button variant="outline" size="sm" className={cn("mt-1")} onClick={() => void retry()}>
                Retry
              </Button>
            ) : (
              "Try again with new chat"
            )}
          </AlertDescription>
        </Alert>
      );
    }
  }
}
