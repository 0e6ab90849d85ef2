import type { ReactNode } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { useSearchParam, useWorkspaceNavigation, type ObjectParam } from "./workspace-search.ts";

export interface ObjectDialogProps {
  /** The search parameter that holds the object's id while the dialog is open. */
  param: ObjectParam;
  /** The visually hidden description. */
  description: string;
  /** The header (icon and name field), given the object's id. */
  header: (id: string) => ReactNode;
  /** The body, given the object's id. */
  body: (id: string) => ReactNode;
}

/**
 * The dialog of a tag, collection or todo item: open exactly while `param` is set; closing it
 * removes `param` and keeps every other search parameter.
 */
export function ObjectDialog({ param, description, header, body }: ObjectDialogProps) {
  const id = useSearchParam(param);
  const { closeObject } = useWorkspaceNavigation();
  return (
    <Dialog
      open={id !== undefined}
      onOpenChange={(open) => {
        if (!open) void closeObject(param);
      }}
    >
      <DialogContent className="flex h-[90vh] max-h-[42rem] w-[90vw] max-w-[42rem] flex-col">
        {id !== undefined && (
          <>
            <DialogHeader>
              <DialogTitle asChild>
                <div className="flex items-center gap-2 pr-6">{header(id)}</div>
              </DialogTitle>
              <DialogDescription className="sr-only">{description}</DialogDescription>
            </DialogHeader>
            <div className="h-[72vh] max-h-[40rem] overflow-y-auto">{body(id)}</div>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
