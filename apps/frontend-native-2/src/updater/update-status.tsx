import { DownloadIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { ENVIRONMENT } from "@/env";
import { useUpdateStore } from "@/updater/update-store";

/** The title bar's "Update Ready" button, shown only once an update is installed (never in "dev"). */
export function UpdateStatus({ environment = ENVIRONMENT }: { environment?: string }) {
  const state = useUpdateStore((store) => store.state.state);
  const install = useUpdateStore((store) => store.install);
  if (environment === "dev" || state !== "ready_to_restart") return null;
  return (
    <Button
      variant="outline"
      size="sm"
      className="relative h-6 border-orange-200 bg-orange-50 text-orange-700 transition-all duration-200 hover:border-orange-300 hover:bg-orange-100"
      onClick={install}
    >
      <DownloadIcon className="mr-2 h-4 w-4" />
      Update Ready
    </Button>
  );
}
