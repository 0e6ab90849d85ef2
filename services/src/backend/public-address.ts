import { isIPv4, isIPv6 } from "node:net";

/** IPv4 ranges that are not public unicast: this network, private, shared, loopback, link-local, reserved, multicast. */
const IPV4_NOT_PUBLIC: Array<[string, number]> = [
  ["0.0.0.0", 8],
  ["10.0.0.0", 8],
  ["100.64.0.0", 10],
  ["127.0.0.0", 8],
  ["169.254.0.0", 16],
  ["172.16.0.0", 12],
  ["192.0.0.0", 24],
  ["192.0.2.0", 24],
  ["192.88.99.0", 24],
  ["192.168.0.0", 16],
  ["198.18.0.0", 15],
  ["198.51.100.0", 24],
  ["203.0.113.0", 24],
  ["224.0.0.0", 4],
  ["240.0.0.0", 4],
];

/** Special ranges inside the global unicast block 2000::/3 (protocol assignments, Teredo, documentation, 6to4). */
const IPV6_NOT_PUBLIC: Array<[string, number]> = [
  ["2001::", 23],
  ["2001:db8::", 32],
  ["2002::", 16],
  ["3fff::", 20],
];

function ipv4Number(ip: string): number {
  return ip.split(".").reduce((n, octet) => n * 256 + Number(octet), 0);
}

function inIpv4Range(ip: number, [base, bits]: [string, number]): boolean {
  const size = 2 ** (32 - bits);
  return Math.floor(ip / size) === Math.floor(ipv4Number(base) / size);
}

/** The eight 16-bit groups of an IPv6 address (a trailing dotted IPv4 part and a zone are allowed). */
function ipv6Groups(ip: string): number[] {
  let text = ip.replace(/%.*$/, "");
  const dotted = /(\d+\.\d+\.\d+\.\d+)$/.exec(text);
  if (dotted) {
    const n = ipv4Number(dotted[1]);
    text = `${text.slice(0, dotted.index)}${(n >>> 16).toString(16)}:${(n & 0xffff).toString(16)}`;
  }
  const [head, tail] = text.includes("::") ? text.split("::") : [text, null];
  const parse = (part: string) => (part ? part.split(":").map((g) => parseInt(g, 16)) : []);
  const left = parse(head);
  const right = tail === null ? [] : parse(tail);
  return [...left, ...Array(8 - left.length - right.length).fill(0), ...right];
}

function inIpv6Range(groups: number[], [base, bits]: [string, number]): boolean {
  const baseGroups = ipv6Groups(base);
  for (let i = 0; i < 8 && bits > 0; i++, bits -= 16) {
    const mask = bits >= 16 ? 0xffff : (0xffff << (16 - bits)) & 0xffff;
    if ((groups[i] & mask) !== (baseGroups[i] & mask)) return false;
  }
  return true;
}

export type AddressKind = "public" | "loopback" | "other";

/**
 * What an IP address is for the link describer: "public" for public unicast, "loopback" for 127.0.0.0/8 and
 * ::1 (also written as IPv4-mapped), "other" for everything else, including text that is no IP address.
 */
export function addressKind(ip: string): AddressKind {
  const bare = ip.startsWith("[") && ip.endsWith("]") ? ip.slice(1, -1) : ip;
  if (isIPv4(bare)) {
    const n = ipv4Number(bare);
    if (inIpv4Range(n, ["127.0.0.0", 8])) return "loopback";
    return IPV4_NOT_PUBLIC.some((range) => inIpv4Range(n, range)) ? "other" : "public";
  }
  if (!isIPv6(bare)) return "other";
  const groups = ipv6Groups(bare);
  if (groups.every((g, i) => g === (i === 7 ? 1 : 0))) return "loopback";
  // An IPv4-mapped address (::ffff:a.b.c.d) and a NAT64 one (64:ff9b::a.b.c.d) reach the IPv4 address they carry.
  const carriesIpv4 =
    groups.slice(0, 5).every((g) => g === 0) && groups[5] === 0xffff ? true : groups[0] === 0x64 && groups[1] === 0xff9b && groups.slice(2, 6).every((g) => g === 0);
  if (carriesIpv4) {
    const kind = addressKind(`${groups[6] >> 8}.${groups[6] & 0xff}.${groups[7] >> 8}.${groups[7] & 0xff}`);
    // NAT64 towards a loopback address does not reach this machine's loopback.
    return kind === "loopback" && groups[0] === 0x64 ? "other" : kind;
  }
  if (!inIpv6Range(groups, ["2000::", 3])) return "other";
  return IPV6_NOT_PUBLIC.some((range) => inIpv6Range(groups, range)) ? "other" : "public";
}

/** Whether the describer may connect to the address: public unicast, or loopback when that is allowed. */
export function mayConnect(ip: string, allowLoopback: boolean): boolean {
  const kind = addressKind(ip);
  return kind === "public" || (allowLoopback && kind === "loopback");
}
