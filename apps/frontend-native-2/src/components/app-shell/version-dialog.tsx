import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { APP_VERSION } from "@/env";

/** "Version Info" with the build's version string. */
export function VersionDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Version Info</DialogTitle>
          <DialogDescription>Current Version: {APP_VERSION}</DialogDescription>
        </DialogHeader>
      </DialogContent>
    </Dialog>
  );
}
