import { useClerk, useSession } from "@clerk/clerk-react";
import { QueryClientProvider } from "@tanstack/react-query";
import { SundewAccount } from "@sundew/jazz-schema";
import type { MinimalClerkClient } from "jazz-tools";
import { JazzReactProviderWithClerk, useJazzContextValue } from "jazz-tools/react";
import { useEffect, useState, type ReactNode } from "react";
import { AppLoggedInMinShell } from "@/components/app-shell/app-min-shells";
import { JAZZ_HOST } from "@/env";
import { watchSyncEngine } from "@/state/sync-engine-fault";
import { startValueCollector } from "@/state/value-collector";
import { queryClient } from "@/trpc/query-client";
import { getTrpcClient } from "@/trpc/trpc-client";
import { TRPCProvider } from "@/trpc/trpc-context";
import { markStart } from "@/lib/start-marks";

type SyncPeer = `ws://${string}` | `wss://${string}`;

// Once per page, as the sync engine arrives with this module.
watchSyncEngine();

/** Drops the texts nobody uses from the sync node while it lives (see value-collector.ts). */
function ValueCollector() {
  const { node } = useJazzContextValue();
  useEffect(() => startValueCollector(node), [node]);
  return null;
}

/** The providers of the signed-in area: sync, the query cache, the typed RPC client, and the window frame. */
export function AppSignedIn({ children }: { children: ReactNode }) {
  const { session } = useSession();
  const clerk = useClerk();
  const [trpcClient] = useState(() => getTrpcClient());
  if (!session) throw new Error("InvalidState: no session in app signed in");
  markStart("sync-provider");
  return (
    <JazzReactProviderWithClerk
      AccountSchema={SundewAccount}
      clerk={clerk as unknown as MinimalClerkClient}
      sync={{ peer: JAZZ_HOST as SyncPeer, when: "signedUp" }}
    >
      <ValueCollector />
      <QueryClientProvider client={queryClient}>
        <TRPCProvider trpcClient={trpcClient} queryClient={queryClient}>
          <SyncReadyMark />
          <AppLoggedInMinShell>{children}</AppLoggedInMinShell>
        </TRPCProvider>
      </QueryClientProvider>
    </JazzReactProviderWithClerk>
  );
}

/** Marks the moment the sync layer's account is open (its provider draws its children from then on). */
function SyncReadyMark() {
  markStart("sync-ready");
  return null;
}
