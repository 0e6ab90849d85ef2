import { isAllowedUri, type LinkRendererProps } from "@sundew/shared-tiptap";
import { useQuery } from "@tanstack/react-query";
import { CheckIcon, ExternalLinkIcon, PencilIcon, SparklesIcon, XIcon } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { Textarea } from "@/components/ui/textarea";
import { cn } from "@/lib/utils";
import { fetchDescription } from "./fetch-description.ts";

/** One field of the edit form: a small label (and an optional action beside it) above the control. */
function LabelledField({ id, label, action, children }: { id: string; label: string; action?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center justify-between">
        <Label htmlFor={id} className="text-xs">
          {label}
        </Label>
        {action}
      </div>
      {children}
    </div>
  );
}

const NO_DESCRIPTION = "No description available";

/** The address to act on: trimmed, and only when the link node would keep it. */
function usableHref(text: string): string | null {
  const href = text.trim();
  return href !== "" && isAllowedUri(href) ? href : null;
}

/**
 * A link to outside the workspace: a button with its title that opens a
 * popover with the description, the address, "Open Link" and an edit form.
 * A link without a description fetches one and stores it in the document.
 * Where the user may not write the document, it neither fetches nor offers editing.
 */
export function ExternalLinkRenderer({ href, title, description, updateLink, writable }: LinkRendererProps) {
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const [fetching, setFetching] = useState(false);
  const [fields, setFields] = useState({ href, title, description });

  // Every view of one address shares the query; each writes the answer into its own link, so two notes holding
  // the same address both get it from one request.
  const wantsDescription = writable && description.trim() === "" && usableHref(href) !== null;
  const autoFetch = useQuery({
    queryKey: ["link-description", href],
    enabled: wantsDescription,
    queryFn: () => fetchDescription({ url: href }),
  });
  const fetched = autoFetch.data;
  const written = useRef<string | null>(null);
  useEffect(() => {
    if (!wantsDescription || !fetched || written.current === fetched) return;
    written.current = fetched;
    updateLink({ description: fetched });
  }, [wantsDescription, fetched, updateLink]);
  const busy = fetching || autoFetch.isFetching;
  const openable = usableHref(href);

  const fetchIntoForm = async () => {
    setFetching(true);
    const url = usableHref(fields.href);
    let fetched = "";
    if (url) fetched = await fetchDescription({ url }).catch(() => "");
    setFetching(false);
    setFields((current) => ({ ...current, description: fetched || NO_DESCRIPTION }));
  };

  const save = () => {
    const url = usableHref(fields.href);
    updateLink(url ? { href: url, title: fields.title, description: fields.description } : { title: fields.title, description: fields.description });
    setEditing(false);
  };

  const cancel = () => {
    setFields({ href, title, description });
    setEditing(false);
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button type="button" className="inline-flex items-center gap-1 text-primary underline">
          {/* A link without a title (an e-mail address has no host name) still shows something to click. */}
          {title || href}
          <ExternalLinkIcon className="size-3" />
        </button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-[28rem]">
        {editing && writable ? (
          <div className="flex flex-col gap-3">
            <LabelledField id="edit-title" label="Title">
              <Input
                id="edit-title"
                placeholder="Link title"
                value={fields.title}
                onChange={(event) => setFields({ ...fields, title: event.target.value })}
              />
            </LabelledField>
            <LabelledField id="edit-href" label="URL">
              <Input
                id="edit-href"
                className="font-mono"
                placeholder="https://example.com"
                value={fields.href}
                onChange={(event) => setFields({ ...fields, href: event.target.value })}
              />
            </LabelledField>
            <LabelledField
              id="edit-description"
              label="Description"
              action={
                <Button
                  variant="ghost"
                  size="xs"
                  disabled={busy || fields.href === ""}
                  onClick={() => void fetchIntoForm()}
                >
                  <SparklesIcon className={cn("size-3", busy && "animate-spin")} />
                  {busy ? "Fetching..." : "Fetch"}
                </Button>
              }
            >
              <Textarea
                id="edit-description"
                className="min-h-[60px] resize-none"
                placeholder="Optional description"
                value={fields.description}
                onChange={(event) => setFields({ ...fields, description: event.target.value })}
              />
            </LabelledField>
            <div className="flex gap-2">
              <Button size="sm" className="flex-1" onClick={save}>
                <CheckIcon className="size-3" />
                Save
              </Button>
              <Button size="sm" variant="outline" className="flex-1" onClick={cancel}>
                <XIcon className="size-3" />
                Cancel
              </Button>
            </div>
          </div>
        ) : (
          <div className="flex flex-col gap-3">
            <div className="flex items-start justify-between gap-2">
              <div className="flex min-w-0 flex-col gap-1">
                <h4 className="text-sm font-medium">{title || href}</h4>
                {description !== "" && <p className="text-xs text-muted-foreground">{description}</p>}
                <p className="truncate font-mono text-xs text-muted-foreground">{href}</p>
              </div>
              {writable && (
                <Button variant="ghost" size="xs" aria-label="Edit link" onClick={() => setEditing(true)}>
                  <PencilIcon className="size-3" />
                </Button>
              )}
            </div>
            <Button asChild size="sm" className="w-full">
              <a href={openable ?? undefined} target="_blank" rel="noopener noreferrer">
                <ExternalLinkIcon className="size-3" />
                Open Link
              </a>
            </Button>
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
}
