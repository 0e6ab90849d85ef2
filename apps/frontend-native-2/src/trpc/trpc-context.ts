import { createTRPCContext } from "@trpc/tanstack-react-query";
import type { AppRouter } from "@/trpc/app-router";

/** The typed RPC context: `useTRPC().<procedure>.mutationOptions(...)` for the query cache's mutation hook. */
export const { TRPCProvider, useTRPC } = createTRPCContext<AppRouter>();
