import { SundewAccount } from "@sundew/jazz-schema";
import { useAccount } from "jazz-tools/react";
import { ClipboardIcon, DownloadIcon, EllipsisIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { downloadFile } from "@/downloads/download-file";
import { logError } from "@/logger";
import { EntryDeleteDialog } from "./entry-delete-dialog";
import { entryToMd } from "./entry-to-md";

/** The note's menu: copy as markdown, download, delete. */
export function EntrySettingsDropdown({ entryId }: { entryId: string }) {
  const me = useAccount(SundewAccount);
  const [deleteOpen, setDeleteOpen] = useState(false);
  if (!me.$isLoaded) return null;

  const copy = () =>
    void entryToMd(entryId, me)
      .then(({ md }) => navigator.clipboard.writeText(md))
      .catch(logError("Failed to copy note as markdown"));
  const download = () =>
    void entryToMd(entryId, me)
      .then(({ fileName, md }) => downloadFile({ fileName, content: new Blob([md], { type: "text/markdown" }) }))
      .catch(logError("Failed to download note"));

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="xs" aria-label="Note settings">
            <EllipsisIcon />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={copy}>
            <ClipboardIcon />
            Copy as markdown
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={download}>
            <DownloadIcon />
            Download note
          </DropdownMenuItem>
          <DropdownMenuItem
            className="text-destructive focus:bg-destructive focus:text-destructive-foreground"
            onSelect={() => setDeleteOpen(true)}
          >
            <Trash2Icon />
            Delete note
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <EntryDeleteDialog entryId={entryId} open={deleteOpen} setOpen={setDeleteOpen} />
    </>
  );
}
