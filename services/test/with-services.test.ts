// The launcher script that `make run` and `make bench` use: the services it starts end with it, however the
// command under it ends, and a start on taken ports says who holds them. Runs the real script and services
// on free ports of their own.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEFAULT_PORTS, PORT_VARIABLES, REPO_ROOT, type Ports, type ServiceName } from "../src/config.ts";
import { describeTakenPorts, listeningInodes, portHolder, portTaken } from "../src/port-holders.ts";
import { testSecrets } from "./support/secrets.ts";

const script = join(REPO_ROOT, "scripts/with-services.sh");
const names = Object.keys(DEFAULT_PORTS) as ServiceName[];

async function freePorts(): Promise<Ports> {
  const servers: Server[] = [];
  const ports = {} as Ports;
  for (const name of names) {
    const server = createServer();
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    servers.push(server);
    ports[name] = (server.address() as { port: number }).port;
  }
  await Promise.all(servers.map((s) => new Promise((r) => s.close(r))));
  return ports;
}

interface Launch {
  child: ChildProcess;
  output: () => string;
  ended: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
}

function launch(ports: Ports, dir: string, command: string): Launch {
  const env: NodeJS.ProcessEnv = { ...process.env, SUNDEW_DATA_DIR: join(dir, "data"), DEV_SECRETS_DIR: testSecrets().dir, MARK: join(dir, "mark") };
  for (const name of names) env[PORT_VARIABLES[name]] = String(ports[name]);
  // Its own process group, as a terminal's foreground job: Ctrl-C goes to the whole group.
  const child = spawn(script, ["bash", "-c", command], { cwd: REPO_ROOT, env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout!.on("data", (d) => (output += d));
  child.stderr!.on("data", (d) => (output += d));
  const ended = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((resolve) =>
    child.on("exit", (code, signal) => resolve({ code, signal })),
  );
  return { child, output: () => output, ended };
}

async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 30_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function listening(ports: Ports): Promise<number[]> {
  const out: number[] = [];
  for (const name of names) if (await portTaken(ports[name])) out.push(ports[name]);
  return out;
}

// The command proves the services answered while it ran, then leaves a mark.
const reachServices = `exec 3<>/dev/tcp/127.0.0.1/$SUNDEW_SYNC_PORT && exec 3<>/dev/tcp/127.0.0.1/$SUNDEW_FAVICONS_PORT && touch "$MARK"`;

describe("scripts/with-services.sh", () => {
  let dir = "";
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "with-services-"));
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  const endings: Array<[string, string, (l: Launch) => void, (r: { code: number | null }) => void]> = [
    ["the command exits normally", `${reachServices}; exit 0`, () => {}, (r) => expect(r.code).toBe(0)],
    ["the command fails", `${reachServices}; exit 3`, () => {}, (r) => expect(r.code).toBe(3)],
    ["the command crashes", `${reachServices}; kill -SEGV $$`, () => {}, (r) => expect(r.code).toBe(128 + 11)],
    ["Ctrl-C reaches the whole job", `${reachServices}; sleep 60`, (l) => process.kill(-l.child.pid!, "SIGINT"), (r) => expect(r.code).toBe(130)],
    ["the script alone gets SIGTERM", `${reachServices}; sleep 60`, (l) => process.kill(l.child.pid!, "SIGTERM"), (r) => expect(r.code).toBe(143)],
    ["the script is killed outright", `${reachServices}; sleep 60`, (l) => process.kill(l.child.pid!, "SIGKILL"), () => {}],
  ];
  it.each(endings)("ends the services when %s", async (_name, command, end, expectExit) => {
    const ports = await freePorts();
    rmSync(join(dir, "mark"), { force: true });
    const l = launch(ports, dir, command);
    try {
      await until("the command to reach the services", () => existsSync(join(dir, "mark")), 60_000);
      end(l);
      expectExit(await l.ended);
      await until(`nothing to listen on the services' ports (output: ${l.output()})`, async () => (await listening(ports)).length === 0, 15_000);
    } finally {
      try {
        process.kill(-l.child.pid!, "SIGKILL");
      } catch {
        // already gone
      }
    }
  }, 90_000);

  it("a start on taken ports names the service, the process that holds the port and what to do", async () => {
    const ports = await freePorts();
    const squatter = createServer();
    await new Promise<void>((r) => squatter.listen(ports.backend, "127.0.0.1", r));
    try {
      const l = launch(ports, dir, "touch \"$MARK.ran\"");
      const { code } = await l.ended;
      expect(code).not.toBe(0);
      expect(existsSync(join(dir, "mark.ran"))).toBe(false);
      const out = l.output();
      expect(out).toContain(`port ${ports.backend} (backend): process ${process.pid}`);
      expect(out).toContain("SUNDEW_BACKEND_PORT=<port>");
      expect(await listening({ ...ports, backend: 0 } as Ports)).toEqual([]);
    } finally {
      await new Promise((r) => squatter.close(r));
    }
  }, 60_000);
});

describe("port holders", () => {
  it("finds the listening sockets of a port in the kernel's tables, and only listening ones", () => {
    const table = [
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode",
      "   0: 0100007F:1068 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 111 1 0",
      "   1: 0100007F:1068 0100007F:A000 01 00000000:00000000 00:00000000 00000000     0        0 222 1 0",
      "   2: 0100007F:1069 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 333 1 0",
      "   3: 0100007F:1068 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 0 1 0",
    ].join("\n");
    const table6 = [
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode",
      "   0: 00000000000000000000000000000000:1068 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 444 1 0",
    ].join("\n");
    expect([...listeningInodes(0x1068, [table, table6])].sort()).toEqual(["111", "444"]);
    expect([...listeningInodes(0x1069, [table])]).toEqual(["333"]);
    expect(listeningInodes(4242, [table]).size).toBe(0);
  });

  it("names this process as the holder of a port it listens on, and nobody for a free one", async () => {
    const server = createServer();
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const port = (server.address() as { port: number }).port;
    try {
      const holder = portHolder(port);
      expect(holder?.pid).toBe(process.pid);
      expect(holder?.command).toContain(readFileSync("/proc/self/cmdline", "utf8").split("\0")[0]);
    } finally {
      await new Promise((r) => server.close(r));
    }
    expect(portHolder(port)).toBeNull();
  });

  it.each([
    [
      "an earlier run's services",
      [{ service: "sync" as const, port: 4200, holder: { pid: 77, command: "node --import tsx services/src/launch.ts" } },
       { service: "auth" as const, port: 4201, holder: { pid: 77, command: "node --import tsx services/src/launch.ts" } }],
      [/port 4200 \(sync\): process 77, .*earlier run/, /port 4201 \(auth\): process 77/, /Stop them with: kill 77$/m],
      [/SUNDEW_SYNC_PORT/],
    ],
    [
      "another program",
      [{ service: "updates" as const, port: 4203, holder: { pid: 9, command: "python3 -m http.server 4203" } }],
      [/port 4203 \(updates\): process 9, python3 -m http.server 4203$/m, /Stop the process that holds that port, or .*SUNDEW_UPDATES_PORT=<port>/],
      [/kill/, /earlier run/],
    ],
    [
      "a process this user cannot see",
      [{ service: "favicons" as const, port: 4206, holder: null }],
      [/port 4206 \(favicons\): held by a process this user cannot see/, /SUNDEW_FAVICONS_PORT=<port>/],
      [/kill/],
    ],
  ])("describes ports taken by %s", (_name, taken, present, absent) => {
    const text = describeTakenPorts(taken);
    for (const pattern of present) expect(text).toMatch(pattern);
    for (const pattern of absent) expect(text).not.toMatch(pattern);
  });
});
