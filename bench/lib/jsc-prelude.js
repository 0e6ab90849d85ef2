// Just enough of a browser for the sync library in a bare JavaScriptCore context (lib/jsc-host.c): timers on
// a queue the host pumps, microtasks, text coding, random bytes, base64 and a console that prints.
(function () {
  let clock = 0;
  let lastId = 0;
  const timers = new Map();
  globalThis.setTimeout = (run, delay = 0, ...args) => {
    const id = ++lastId;
    timers.set(id, { at: clock + Math.max(0, Number(delay) || 0), run, args, id });
    return id;
  };
  globalThis.clearTimeout = (id) => timers.delete(id);
  globalThis.setInterval = (run, delay = 0) => {
    const id = ++lastId;
    const tick = () => {
      run();
      if (timers.has(id)) timers.set(id, { at: clock + Math.max(1, delay), run: tick, args: [], id: ++lastId });
    };
    timers.set(id, { at: clock + Math.max(1, delay), run: tick, args: [], id });
    return id;
  };
  globalThis.clearInterval = (id) => timers.delete(id);
  globalThis.queueMicrotask = (run) => Promise.resolve().then(run);
  globalThis.__pump = () => {
    if (globalThis.__done) return false;
    let next;
    for (const timer of timers.values()) if (!next || timer.at < next.at || (timer.at === next.at && timer.id < next.id)) next = timer;
    if (!next) return false;
    timers.delete(next.id);
    clock = Math.max(clock, next.at);
    try {
      next.run(...next.args);
    } catch {
      // A timer of a broken engine traps too; the reproduction reports what its writes threw.
    }
    return true;
  };
  globalThis.performance = { now: () => Date.now(), timeOrigin: Date.now() };
  const text = (args) => args.map((arg) => (typeof arg === "object" && arg !== null ? (arg.err ? String(arg.err) : JSON.stringify(arg)) : String(arg))).join(" ");
  globalThis.console = { log: (...args) => print(text(args)), info() {}, debug() {}, warn() {}, error: (...args) => print(`error: ${text(args)}`) };
  globalThis.crypto = { getRandomValues: (bytes) => { for (let i = 0; i < bytes.length; i++) bytes[i] = (Math.random() * 256) | 0; return bytes; } };
  globalThis.TextEncoder = class {
    encode(value = "") {
      const binary = unescape(encodeURIComponent(value));
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return bytes;
    }
  };
  globalThis.TextDecoder = class {
    decode(input) {
      if (!input) return "";
      const bytes = input instanceof Uint8Array ? input : new Uint8Array(input.buffer ?? input, input.byteOffset ?? 0, input.byteLength);
      let binary = "";
      for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return decodeURIComponent(escape(binary));
    }
  };
  const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  globalThis.atob = (value) => {
    let out = "";
    let buffer = 0;
    let bits = 0;
    for (const digit of value.replace(/=+$/, "")) {
      buffer = (buffer << 6) | digits.indexOf(digit);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += String.fromCharCode((buffer >> bits) & 255);
      }
    }
    return out;
  };
  globalThis.self = globalThis;
})();
