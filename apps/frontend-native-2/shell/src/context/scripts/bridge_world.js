// The isolated bridge world of the top frame of the own origin: the only code that can reach
// the shell's reply handler. It accepts calls only from this very window (not from frames).
(() => {
  const TAG = "__sundew";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.sundew;
  if (!handler) return;
  const BYTES = "__sundew_bytes";

  const toBase64 = (u8) => {
    let s = "";
    for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
    return btoa(s);
  };
  // Byte arrays cross the handler as base64 text; everything else as plain JSON.
  const encode = (v) => {
    if (v instanceof ArrayBuffer) return { [BYTES]: toBase64(new Uint8Array(v)) };
    if (ArrayBuffer.isView(v)) return { [BYTES]: toBase64(new Uint8Array(v.buffer, v.byteOffset, v.byteLength)) };
    if (Array.isArray(v)) return v.map(encode);
    if (v && typeof v === "object") {
      const out = {};
      for (const k of Object.keys(v)) out[k] = encode(v[k]);
      return out;
    }
    return v;
  };

  const fromBase64 = (text) => {
    const s = atob(text);
    const u8 = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) u8[i] = s.charCodeAt(i);
    return u8;
  };
  // Byte values in replies become Uint8Array again.
  const decode = (v) => {
    if (Array.isArray(v)) return v.map(decode);
    if (v && typeof v === "object") {
      const keys = Object.keys(v);
      if (keys.length === 1 && keys[0] === BYTES && typeof v[BYTES] === "string") return fromBase64(v[BYTES]);
      const out = {};
      for (const k of keys) out[k] = decode(v[k]);
      return out;
    }
    return v;
  };

  const post = (m) => window.postMessage(m, "*");

  window.addEventListener("message", async (e) => {
    if (e.source !== window) return;
    const m = e.data;
    if (!m || typeof m !== "object" || m[TAG] !== "invoke" || typeof m.id !== "number" || typeof m.cmd !== "string")
      return;
    let reply;
    try {
      const text = await handler.postMessage(JSON.stringify({ cmd: m.cmd, args: encode(m.args === undefined ? {} : m.args) }));
      const r = JSON.parse(text);
      reply = r.ok ? { ok: true, value: decode(r.value) } : { ok: false, error: r.error };
    } catch (err) {
      reply = { ok: false, error: String((err && err.message) || err) };
    }
    post({ [TAG]: "reply", id: m.id, ...reply });
  });

  // Called by the shell (in this world) to deliver an event to the page's listeners.
  window.__sundewDeliver = (event, payload) => post({ [TAG]: "event", event, payload });
})();
