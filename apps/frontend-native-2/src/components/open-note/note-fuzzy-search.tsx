import { useQuery, useQueryClient } from "@tanstack/react-query";
import { SundewAccount } from "@sundew/jazz-schema";
import { useAccount } from "jazz-tools/react";
import { useDeferredValue, useEffect, useId, useState } from "react";
import { useWorkspaceNavigation, withoutParams } from "@/components/object-picker/workspace-search";
import { Command, CommandEmpty, CommandInput, CommandItem, CommandList } from "@/components/ui/command";
import { cn } from "@/lib/utils";
import { logger } from "@/logger";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { LatestAnswer } from "./latest-answer";
import type { NoteObjInIndex, NoteSearch } from "./note-search";
import { buildFuzzySearch, FUZZY_INDEX_STALE_TIME, fuzzyIndexKey, warmKeptTitles } from "./note-search-index";
import { NotePreview } from "./note-preview";
import { useReadingProgress } from "./reading-progress";
import { usePainted } from "./use-painted";

/** Reads the titles kept for the current workspace's search as soon as the account is loaded, ahead of its first search. */
export function useWarmKeptTitles(): void {
  const me = useAccount(SundewAccount);
  const workspaceId = useCurrentWorkspaceId();
  const account = me.$isLoaded ? me : null;
  useEffect(() => {
    if (account) warmKeptTitles(account, workspaceId);
  }, [account, workspaceId]);
}

/** The workspace's search index, built once the account is loaded and kept fresh for 10 s. */
function useNoteSearch(workspaceId: string) {
  const me = useAccount(SundewAccount);
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: fuzzyIndexKey(workspaceId),
    staleTime: FUZZY_INDEX_STALE_TIME,
    refetchOnWindowFocus: false,
    enabled: me.$isLoaded,
    queryFn: () => {
      if (!me.$isLoaded) throw new Error("User Account not found");
      // A first answer from the entries kept from the last launch; the notes as they are now replace it (the
      // search is a function, so it is handed over by an updater rather than taken for one).
      return buildFuzzySearch(me, workspaceId, {
        onFresher: (search) => queryClient.setQueryData(fuzzyIndexKey(workspaceId), () => search),
      });
    },
  });
  useEffect(() => {
    if (query.error) logger().error("Failed to create fuzzy searcher", { error: query.error, workspaceId });
  }, [query.error, workspaceId]);
  return query;
}

/**
 * The rows for the search text: for the empty text the newest notes at once; for any other, the answer to the
 * text typed last, once it arrives (the rows before stay until then), with its first row highlighted.
 */
function useSearchRows(search: NoteSearch | undefined, text: string, highlight: (id: string) => void): NoteObjInIndex[] {
  const [answered, setAnswered] = useState<NoteObjInIndex[]>([]);
  const [latest] = useState(
    () =>
      new LatestAnswer({
        rows: (rows, asked) => {
          setAnswered(rows);
          if (asked !== "") highlight(rows[0]?.id ?? "");
        },
        failed: (error) => {
          logger().error("Failed to search notes", { error });
          setAnswered([]);
        },
      }),
  );
  useEffect(() => {
    if (search) latest.ask(search, text);
  }, [latest, search, text]);
  useEffect(() => () => latest.cancel(), [latest]);
  if (!search) return [];
  const newest = text === "" ? search(text) : null;
  return Array.isArray(newest) ? newest : answered;
}

/**
 * "Loading...", with a bar of how many notes the build has read while it reads them. It alone follows the reading,
 * so that a build in the background does not draw the rows again.
 */
function LoadingIndex({ workspaceId }: { workspaceId: string }) {
  const progress = useReadingProgress(workspaceId);
  const label = useId();
  return (
    <>
      <div id={label} className="p-4 text-sm text-muted-foreground">Loading...</div>
      {progress && progress.total > 0 && (
        <div
          role="progressbar"
          aria-labelledby={label}
          aria-valuemin={0}
          aria-valuemax={progress.total}
          aria-valuenow={progress.read}
          className="mx-4 h-1 overflow-hidden rounded-full bg-muted"
        >
          <div className="h-full bg-primary" style={{ width: `${(100 * progress.read) / progress.total}%` }} />
        </div>
      )}
    </>
  );
}

/** The search input, the result list and the preview of the highlighted note. */
export function NoteFuzzySearch({ className }: { className?: string }) {
  const workspaceId = useCurrentWorkspaceId();
  const { openNote } = useWorkspaceNavigation();
  const query = useNoteSearch(workspaceId);
  const [text, setText] = useState("");
  const [highlighted, setHighlighted] = useState("");
  const search = query.data;
  const results = useSearchRows(search, text, setHighlighted);
  // The preview follows the highlight in a deferred render, which React slices between the note's blocks.
  const previewed = useDeferredValue(highlighted);
  const painted = usePainted();

  const list = () => {
    // A search over the titles alone finds nothing yet: the whole search may still find the text in a note.
    if (search?.partial && text !== "" && results.length === 0) return <LoadingIndex workspaceId={workspaceId} />;
    if (search) {
      return (
        <>
          <CommandEmpty>No results found for "{text}".</CommandEmpty>
          {results.map((entry) => (
            <CommandItem
              key={entry.id}
              value={entry.id}
              onSelect={() => void openNote(entry.id, (previous) => withoutParams(previous, "searchModal"))}
            >
              <span className="truncate">{entry.title}</span>
            </CommandItem>
          ))}
        </>
      );
    }
    if (query.isError) return <div className="p-4 text-sm text-muted-foreground">Failed to build search index</div>;
    return <LoadingIndex workspaceId={workspaceId} />;
  };

  return (
    <Command shouldFilter={false} value={highlighted} onValueChange={setHighlighted} className={cn("h-full", className)}>
      <CommandInput placeholder="Select note" value={text} onValueChange={setText} className="h-12" />
      <div className="grid min-h-0 flex-1 grid-cols-2">
        <CommandList className="h-full max-h-none overflow-y-auto">{painted && list()}</CommandList>
        <div className="min-h-0 overflow-y-auto border-l p-3">
          {painted && previewed && results.some((entry) => entry.id === previewed) && <NotePreview noteId={previewed} />}
        </div>
      </div>
    </Command>
  );
}
