import { zodResolver } from "@hookform/resolvers/zod";
import { clerkIdType } from "@sundew/shared-model";
import { useMutation } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { XIcon } from "lucide-react";
import { motion } from "motion/react";
import { useRef, useState } from "react";
import { useForm } from "react-hook-form";
import { FullContentError } from "@/components/feedback/full-content-error";
import { FullContentLoading } from "@/components/feedback/full-content-loading";
import { LoadingOverlay } from "@/components/feedback/loading";
import { Spinner } from "@/components/feedback/spinner";
import { Button } from "@/components/ui/button";
import { Form, FormControl, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { Input } from "@/components/ui/input";
import { dragRegion } from "@/lib/drag-region";
import { logger } from "@/logger";
import { useCurrentUser } from "@/state/use-current-user";
import { useTRPC } from "@/trpc/trpc-context";
import { linkNewWorkspace } from "./link-new-workspace.ts";
import { loadWorkspace } from "./load-workspace.ts";
import { useRootWorkspaces } from "./use-root-workspaces.ts";
import { WorkspaceFormSchema, type WorkspaceFormData } from "./workspace-form-schema.ts";

const TEXTS = {
  user: {
    title: "Create personal workspace",
    subtitle: "Set up your personal workspace to get started",
    button: "Create Personal Workspace",
  },
  org: {
    title: "Create team workspace",
    subtitle: "Create a shared workspace for your team",
    button: "Create Team Workspace",
  },
} as const;

export interface WorkspaceCreateScreenProps {
  /** The proposed name (search parameter `name`). */
  name?: string;
  /** The future owner (search parameter `clerkId`); the current user when absent. */
  clerkId?: string;
}

type Phase = "form" | "running" | "failed" | "succeeded";

/** The creation of a workspace through the back end, then its link into the account root. */
export function WorkspaceCreateScreen({ name, clerkId }: WorkspaceCreateScreenProps) {
  const user = useCurrentUser();
  const root = useRootWorkspaces();
  const navigate = useNavigate();
  const trpc = useTRPC();
  const createWorkspace = useMutation(trpc.createWorkspace.mutationOptions());
  const ownerId = clerkId ?? user.id;
  const texts = TEXTS[clerkIdType(ownerId)];
  const [phase, setPhase] = useState<Phase>("form");
  // The id the back end returned; a retry after a failed load links it instead of creating another.
  const createdId = useRef<string | null>(null);
  const inFlight = useRef(false);
  const form = useForm<WorkspaceFormData>({
    resolver: zodResolver(WorkspaceFormSchema),
    defaultValues: { name: name ?? "New workspace" },
    mode: "onChange",
  });

  if (!root) {
    return (
      <div className="h-full w-full">
        <FullContentLoading>Loading user</FullContentLoading>
      </div>
    );
  }

  const run = async (workspaceName: string) => {
    if (inFlight.current) return;
    inFlight.current = true;
    const log = logger().getChild("workspace-create").with({ name: workspaceName, clerkId: ownerId });
    setPhase("running");
    try {
      createdId.current ??= await createWorkspace.mutateAsync({ name: workspaceName, clerkId: ownerId });
      const workspaceId = await linkNewWorkspace({
        workspaceId: createdId.current,
        workspaces: root.workspaces,
        load: loadWorkspace(root.me),
        log,
      });
      createdId.current = null;
      setPhase("succeeded");
      await navigate({ to: "/app/$workspaceId", params: { workspaceId } });
    } catch (error) {
      log.error("Failed to create workspace", { error });
      setPhase("failed");
    } finally {
      inFlight.current = false;
    }
  };

  const onSubmit = (data: WorkspaceFormData) => void run(data.name);

  if (phase === "failed") {
    return (
      <FullContentError
        title="Failed to create workspace"
        message="Something went wrong when creating new workspace"
        actionText="Try again"
        onAction={() => {
          if (createdId.current) void run(form.getValues("name"));
          else setPhase("form");
        }}
      />
    );
  }

  const running = phase === "running";
  return (
    <div {...dragRegion} className="relative flex h-full w-full items-center justify-center p-4">
      <Button asChild variant="ghost" size="icon" className="absolute right-4 top-4">
        <Link to="/app/mgmt/workspace-select" aria-label="Close">
          <XIcon />
        </Link>
      </Button>
      <motion.div
        className="w-full max-w-[28rem]"
        initial={{ opacity: 0, y: 20 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ duration: 0.3 }}
      >
        <h1 className="text-2xl font-bold">{texts.title}</h1>
        <p className="mb-6 text-muted-foreground">{texts.subtitle}</p>
        <LoadingOverlay isLoading={running}>
          <Form {...form}>
            <form onSubmit={form.handleSubmit(onSubmit)} className="flex flex-col gap-4">
              <FormField
                control={form.control}
                name="name"
                render={({ field }) => (
                  <FormItem>
                    <FormLabel>Workspace Name</FormLabel>
                    <FormControl>
                      <Input placeholder="Enter workspace name" disabled={running} {...field} />
                    </FormControl>
                    <FormMessage />
                  </FormItem>
                )}
              />
              <Button type="submit" disabled={running || !form.formState.isValid || phase === "succeeded"}>
                {running ? "Creating workspace..." : texts.button}
              </Button>
            </form>
          </Form>
        </LoadingOverlay>
        {phase === "succeeded" && (
          <motion.div
            className="mt-4 flex items-center justify-center gap-2 text-muted-foreground"
            initial={{ opacity: 0 }}
            animate={{ opacity: 1 }}
          >
            <Spinner className="h-4 w-4" />
            Workspace created, loading workspace...
          </motion.div>
        )}
      </motion.div>
    </div>
  );
}
