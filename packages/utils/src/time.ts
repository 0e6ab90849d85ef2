const HOUR_MS = 3_600_000;

/** "now", "5m", "3h", "2d", or the locale date for a week or more ago. */
export function formatRelativeTime(date: Date | number, now: Date | number = Date.now()): string {
  const then = typeof date === "number" ? date : date.getTime();
  const s = Math.floor((Number(now) - then) / 1000);
  if (s < 60) return "now";
  if (s < 3_600) return `${Math.floor(s / 60)}m`;
  if (s < 86_400) return `${Math.floor(s / 3_600)}h`;
  if (s < 604_800) return `${Math.floor(s / 86_400)}d`;
  return new Date(then).toLocaleDateString();
}

/** The timestamp floored to a whole hour. */
export function roundToHours(ms: number): number {
  return Math.floor(ms / HOUR_MS) * HOUR_MS;
}
