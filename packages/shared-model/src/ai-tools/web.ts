import { z } from "zod";

/** One web page of a search or fetch result. */
export const WebResponseSchema = z.object({
  url: z.url().describe("URL of the search result"),
  title: z.string().describe("Title of the search result"),
  author: z.string().nullable().describe("Author of the search result"),
  publishedDate: z.string().nullable().describe("Published date of the search result"),
  text: z.string().nullable().describe("Text content of the search result"),
  highlights: z.array(z.string()).describe("Highlighted text in the search result"),
});

const WEB_SEARCH_KINDS = {
  web: "Generic web search",
  answer: "Get answer for specific question from web sources",
  "similar sites": "Get similar sites to the given URL",
  company: "Official/unofficial company sites, press, profiles",
  "research paper": "Academic papers, arXiv, conference proceedings",
  news: "Reputable news outlets",
  pdf: "PDFs: whitepapers, manuals, official forms",
  github: "Repos, issues, READMEs on GitHub",
  tweet: "Tweets or X threads",
  "personal site": "Blogs, portfolios, self-hosted pages",
  "linkedin profile": "Public LinkedIn profiles/company pages",
  "financial report": "Annual/quarterly reports, SEC filings, investor decks",
} as const;

type WebSearchKind = keyof typeof WEB_SEARCH_KINDS;
const webSearchKinds = Object.keys(WEB_SEARCH_KINDS) as [WebSearchKind, ...WebSearchKind[]];

const webSearchKindDescription =
  "Category of search:\n" +
  webSearchKinds.map((kind) => `- "${kind}" \u2014 ${WEB_SEARCH_KINDS[kind]}\n`).join("");

export const WebSearchArgsSchema = z.object({
  query: z.string().describe("Web search query. If kind is 'similar sites' must be an valid URL"),
  kind: z.enum(webSearchKinds).describe(webSearchKindDescription),
});

export const WebSearchResponseSchema = z.object({
  answer: z.string().optional().describe("Answer to the search query in case of kind was 'answer'"),
  results: z.array(WebResponseSchema).describe("Search results"),
});

export const WebFetchArgsSchema = z.object({
  urls: z.array(z.string()).min(1).max(10).describe("URLs to fetch"),
  highlightQuery: z
    .string()
    .optional()
    .describe("Optional query to extract highlights within the fetched pages."),
});

export const WebFetchResponseSchema = z.array(WebResponseSchema).describe("Fetch results");

export const MemorySearchArgsSchema = z.object({
  query: z.string().describe("Natural-language search query over the user's past chats."),
});

export const MemorySearchResponseSchema = z.array(z.object({ memory: z.string() }));
