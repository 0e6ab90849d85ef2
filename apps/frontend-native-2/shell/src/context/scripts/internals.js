// The page side of the command bridge (main world). Calls travel to the isolated bridge
// world by window.postMessage; replies and shell events come back the same way.
(() => {
  if (window.__SUNDEW_INTERNALS__) return;
  const TAG = "__sundew";
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  const dispatch = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers.values()]) {
      try {
        handler({ event, id: 0, payload });
      } catch (err) {
        console.error(err);
      }
    }
  };

  window.addEventListener("message", (e) => {
    if (e.source !== window) return;
    const m = e.data;
    if (!m || typeof m !== "object") return;
    if (m[TAG] === "reply" && pending.has(m.id)) {
      const p = pending.get(m.id);
      pending.delete(m.id);
      if (m.ok) p.resolve(m.value);
      else p.reject(m.error);
    } else if (m[TAG] === "event" && typeof m.event === "string") {
      dispatch(m.event, m.payload);
    }
  });

  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      window.postMessage({ [TAG]: "invoke", id, cmd, args }, "*");
    });

  // Local listener table; the shell is told so that it can keep its own count.
  const listen = (event, handler) => {
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return invoke("plugin:event|listen", { event, handler: id }).then(() => () => unlisten(event, id));
  };
  const unlisten = (event, id) => {
    listeners.get(event)?.delete(id);
    return invoke("plugin:event|unlisten", { event, eventId: id });
  };
  const emit = (event, payload) => invoke("plugin:event|emit", { event, payload });

  Object.defineProperty(window, "__SUNDEW_INTERNALS__", {
    value: Object.freeze({ invoke, listen, unlisten, emit, dispatch }),
    writable: false,
    configurable: false,
  });
})();
