// The back end's router type, shared with the back end when the page is built; nothing of it is in the page.
export type { AppRouter } from "@sundew/services/src/backend/router.ts";
