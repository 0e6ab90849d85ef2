import { SuffixArray } from "@m31coding/fuzzy-search";

/**
 * The suffix array of `text`: the start of every suffix, the suffixes in
 * ascending order of their UTF-16 code units (a suffix that is the start of a
 * longer one comes first). Built by induced sorting (SA-IS), in time linear in
 * the text's length whatever it repeats.
 */
export function buildSuffixArray(text: string): Int32Array {
  const codes = new Int32Array(text.length);
  for (let i = 0; i < text.length; i++) codes[i] = text.charCodeAt(i);
  return sortSuffixes(codes, 0xffff);
}

/**
 * Induced sorting of the suffixes of `s`, whose values lie in 0..upper: the
 * suffixes that start a run of rising values (LMS suffixes) are sorted first,
 * by recursion on their ranks when two of their substrings are equal, and
 * every other suffix is placed from them in two sweeps.
 */
function sortSuffixes(s: Int32Array, upper: number): Int32Array {
  const n = s.length;
  const sa = new Int32Array(n);
  if (n === 0) return sa;
  if (n === 1) return sa;
  if (n === 2) {
    sa[0] = s[0]! < s[1]! ? 0 : 1;
    sa[1] = 1 - sa[0]!;
    return sa;
  }

  // Rising (S) or falling (L) at each position; the last suffix is L.
  const rising = new Uint8Array(n);
  for (let i = n - 2; i >= 0; i--) rising[i] = s[i] === s[i + 1] ? rising[i + 1]! : s[i]! < s[i + 1]! ? 1 : 0;

  // Bucket starts of each value's L suffixes (startL) and S suffixes (startS).
  const startL = new Int32Array(upper + 2);
  const startS = new Int32Array(upper + 2);
  for (let i = 0; i < n; i++) {
    if (!rising[i]) startS[s[i]!] += 1;
    else startL[s[i]! + 1] += 1;
  }
  for (let v = 0; v <= upper; v++) {
    startS[v] += startL[v]!;
    if (v < upper) startL[v + 1] += startS[v]!;
  }

  const cursor = new Int32Array(upper + 2);
  const induce = (lms: Int32Array) => {
    sa.fill(-1);
    cursor.set(startS);
    for (let j = 0; j < lms.length; j++) {
      const d = lms[j]!;
      if (d !== n) sa[cursor[s[d]!]++] = d;
    }
    cursor.set(startL);
    sa[cursor[s[n - 1]!]++] = n - 1;
    for (let i = 0; i < n; i++) {
      const v = sa[i]!;
      if (v >= 1 && !rising[v - 1]) sa[cursor[s[v - 1]!]++] = v - 1;
    }
    cursor.set(startL);
    for (let i = n - 1; i >= 0; i--) {
      const v = sa[i]!;
      if (v >= 1 && rising[v - 1]) sa[--cursor[s[v - 1]! + 1]] = v - 1;
    }
  };

  const lmsIndex = new Int32Array(n + 1).fill(-1);
  let m = 0;
  for (let i = 1; i < n; i++) if (!rising[i - 1] && rising[i]) lmsIndex[i] = m++;
  const lms = new Int32Array(m);
  for (let i = 1, j = 0; i < n; i++) if (!rising[i - 1] && rising[i]) lms[j++] = i;
  induce(lms);

  if (m > 0) {
    const sortedLms = new Int32Array(m);
    for (let i = 0, j = 0; i < n; i++) if (lmsIndex[sa[i]!]! !== -1) sortedLms[j++] = sa[i]!;
    // Rank the LMS substrings (from one LMS position to the next); equal substrings share a rank.
    const ranks = new Int32Array(m);
    let rank = 0;
    ranks[lmsIndex[sortedLms[0]!]!] = 0;
    for (let i = 1; i < m; i++) {
      let l = sortedLms[i - 1]!;
      let r = sortedLms[i]!;
      const endL = lmsIndex[l]! + 1 < m ? lms[lmsIndex[l]! + 1]! : n;
      const endR = lmsIndex[r]! + 1 < m ? lms[lmsIndex[r]! + 1]! : n;
      let same = true;
      if (endL - l !== endR - r) {
        same = false;
      } else {
        while (l < endL && s[l] === s[r]) {
          l++;
          r++;
        }
        if (l === n || s[l] !== s[r]) same = false;
      }
      if (!same) rank++;
      ranks[lmsIndex[sortedLms[i]!]!] = rank;
    }
    const order = sortSuffixes(ranks, rank);
    for (let i = 0; i < m; i++) sortedLms[i] = lms[order[i]!]!;
    induce(sortedLms);
  }
  return sa;
}

let installed = false;

/**
 * Has the fuzzy-search library build its suffix arrays (the index of its prefix
 * and substring matches) with `buildSuffixArray`. The library's own
 * construction extends groups of equal suffixes a code unit at a time, which on
 * a workspace's text (long repeated phrases) takes tens of seconds for ten
 * thousand notes. Both give the one sorted order of the suffixes, so every
 * search answers the same.
 */
export function installSuffixArrayBuilder(): void {
  if (installed) return;
  installed = true;
  SuffixArray.create = buildSuffixArray;
}
