import { useSyncExternalStore } from "react";

// How far a search build has read its workspace's notes: on a first launch that is most of its time (minutes for
// thousands of notes), so the dialog shows it while it says "Loading...".

/** Notes read of the notes listed. */
export interface ReadingProgress {
  read: number;
  total: number;
}

/** Steps a reading is told in: the dialog draws again only when it has come one step further. */
export const PROGRESS_STEPS = 100;

const readings = new Map<string, ReadingProgress>();
const listeners = new Set<() => void>();

const step = ({ read, total }: ReadingProgress) => (total === 0 ? PROGRESS_STEPS : Math.floor((read * PROGRESS_STEPS) / total));

function tell(): void {
  for (const listener of listeners) listener();
}

/**
 * Records how far the reading for `workspaceId` has come; null once it is over. What is read back (and heard by
 * listeners) changes when the reading starts, ends, or comes one step further.
 */
export function reportReading(workspaceId: string, progress: ReadingProgress | null): void {
  const before = readings.get(workspaceId);
  if (!progress) {
    if (readings.delete(workspaceId)) tell();
    return;
  }
  const now = { read: Math.min(progress.read, progress.total), total: progress.total };
  // What is shown changes only with a step, so that the same step reads as the same value.
  if (before && before.total === now.total && step(before) === step(now)) return;
  readings.set(workspaceId, now);
  tell();
}

export function readingOf(workspaceId: string): ReadingProgress | null {
  return readings.get(workspaceId) ?? null;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** How far the search build's reading of this workspace's notes has come; null while none runs. */
export function useReadingProgress(workspaceId: string): ReadingProgress | null {
  return useSyncExternalStore(subscribe, () => readingOf(workspaceId));
}
