/** Accepts anything, does nothing. */
// eslint-disable-next-line @typescript-eslint/no-unused-vars
export function noop(..._args: unknown[]): void {}

export function notEmpty<T>(value: T | null | undefined): value is T {
  return value !== null && value !== undefined;
}

/** Pairs a[i] with b[i], keeping only the pairs whose b[i] is truthy. */
export function zip<A, B>(a: readonly A[], b: readonly (B | null | undefined)[]): [A, B][] {
  const pairs: [A, B][] = [];
  a.forEach((item, i) => {
    const other = b[i];
    if (other) pairs.push([item, other]);
  });
  return pairs;
}

export function ensureArray<T>(value: T | T[] | null | undefined): T[] {
  if (Array.isArray(value)) return value;
  if (value === null || value === undefined) return [];
  return [value];
}

export function objectEntries<T extends object>(obj: T): [keyof T & string, T[keyof T]][] {
  return Object.entries(obj) as [keyof T & string, T[keyof T]][];
}
