import { QueryClient } from "@tanstack/react-query";

/** The page's one query cache, with the library's default options. */
export const queryClient = new QueryClient();
