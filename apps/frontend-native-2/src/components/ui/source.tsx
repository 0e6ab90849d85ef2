import { createContext, useContext, type ComponentProps, type ReactNode } from "react";
import { HoverCard, HoverCardContent, HoverCardTrigger } from "@/components/ui/hover-card";
import { FAVICON_SERVICE_ORIGIN } from "@/env";
import { cn } from "@/lib/utils";

interface SourceContextValue {
  href: string;
  /** The address when it may be followed (http or https), else null. */
  safeHref: string | null;
  domain: string;
}

const SourceContext = createContext<SourceContextValue | null>(null);

function useSourceContext(): SourceContextValue {
  const context = useContext(SourceContext);
  if (!context) throw new Error("Source.* must be used inside <Source>");
  return context;
}

/** The address as a link target when it is http or https; other schemes (javascript:, data:, ...) never are. */
export function safeSourceHref(href: string): string | null {
  if (!URL.canParse(href)) return null;
  const { protocol } = new URL(href);
  return protocol === "http:" || protocol === "https:" ? href : null;
}

/** The page's host name; for text that is not an address, its last path segment (or all of it). */
export function sourceDomain(href: string): string {
  if (URL.canParse(href)) return new URL(href).hostname;
  return href.split("/").pop() || href;
}

/** The favicon service's icon address for a page. */
export function faviconUrl(href: string): string {
  return `${FAVICON_SERVICE_ORIGIN}/s2/favicons?sz=64&domain_url=${encodeURIComponent(href)}`;
}

const withoutWww = (domain: string) => domain.replace("www.", "");

/** A link to the page that opens outside the application; plain text when the address may not be followed. */
function ExternalLink(props: Omit<ComponentProps<"a">, "href" | "target" | "rel">) {
  const { safeHref } = useSourceContext();
  if (!safeHref) return <span {...(props as ComponentProps<"span">)} />;
  return <a {...props} href={safeHref} target="_blank" rel="noopener noreferrer" />;
}

/** A web page shown as a chip with a hover card. */
export function Source({ href, children }: { href: string; children: ReactNode }) {
  const value = { href, safeHref: safeSourceHref(href), domain: sourceDomain(href) };
  return (
    <SourceContext.Provider value={value}>
      <HoverCard openDelay={150} closeDelay={0}>
        {children}
      </HoverCard>
    </SourceContext.Provider>
  );
}

export interface SourceTriggerProps {
  label?: string;
  showFavicon?: boolean;
  className?: string;
}

/** The chip: favicon and the label or the domain, as a pill. */
export function SourceTrigger({ label, showFavicon = false, className }: SourceTriggerProps) {
  const { href, domain } = useSourceContext();
  return (
    <HoverCardTrigger asChild>
      <ExternalLink
        className={cn(
          "inline-flex h-5 max-w-32 items-center gap-1 overflow-hidden rounded-full bg-muted text-xs text-muted-foreground no-underline transition-colors hover:bg-muted-foreground/30 hover:text-primary",
          showFavicon ? "pl-1 pr-2" : "px-1",
          className,
        )}
      >
        {showFavicon && <img src={faviconUrl(href)} alt="favicon" width={14} height={14} className="size-3.5 rounded-full" />}
        <span className="truncate">{label ?? withoutWww(domain)}</span>
      </ExternalLink>
    </HoverCardTrigger>
  );
}

export interface SourceContentProps {
  title: string;
  description: string;
  className?: string;
}

/** The hover card: domain with favicon, title and description of the page. */
export function SourceContent({ title, description, className }: SourceContentProps) {
  const { href, domain } = useSourceContext();
  return (
    <HoverCardContent className={cn("w-80 p-0", className)}>
      <ExternalLink className="flex flex-col gap-2 p-3">
        <div className="flex items-center gap-1.5">
          <img src={faviconUrl(href)} alt="favicon" width={16} height={16} className="size-4 rounded-full" />
          <div className="truncate text-sm text-primary">{withoutWww(domain)}</div>
        </div>
        <div className="line-clamp-2 text-sm font-medium">{title}</div>
        <div className="line-clamp-2 text-sm text-muted-foreground">{description}</div>
      </ExternalLink>
    </HoverCardContent>
  );
}
