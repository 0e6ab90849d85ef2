import { apiResponseSchema } from "@sundew/utils";
import { z } from "zod";
import { QUILLON_URL } from "@/env";
import { logger } from "@/logger";

/** The signed-in user's token of the template "sd-main", or nothing when signed out. */
export type DescriptionTokenSource = () => Promise<string | null | undefined>;

interface PageClerk {
  session?: { getToken(options: { template: string }): Promise<string | null> } | null;
}

const pageTemplateToken: DescriptionTokenSource = async () => {
  const clerk = (globalThis as { Clerk?: PageClerk }).Clerk;
  return (await clerk?.session?.getToken({ template: "sd-main" })) ?? null;
};

const webContentResponse = apiResponseSchema(z.object({ description: z.string() }));

export interface FetchDescriptionOptions {
  url: string;
  getToken?: DescriptionTokenSource;
  fetch?: typeof fetch;
  baseUrl?: string;
}

/** The description of the page at `url`, as the back end finds it. */
export async function fetchDescription({
  url,
  getToken = pageTemplateToken,
  fetch: send = fetch,
  baseUrl = QUILLON_URL,
}: FetchDescriptionOptions): Promise<string> {
  const token = await getToken();
  if (!token) throw new Error("Not logged in");
  const response = await send(`${baseUrl}/rpc/webContent?url=${encodeURIComponent(url)}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`Failed to fetch description: ${response.status}`);
  const body = webContentResponse.parse(await response.json());
  if (body.error) {
    logger().error("Error from webContent endpoit", { error: body.error });
    throw new Error("Failed to fetch description");
  }
  return body.data.description;
}
