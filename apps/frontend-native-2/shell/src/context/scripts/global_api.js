// The global script API object: the shell's functions by plug-in, over the command bridge.
(() => {
  const internals = window.__SUNDEW_INTERNALS__;
  if (!internals || window.__SUNDEW__) return;
  const invoke = internals.invoke;
  // Base-folder codes of the file-system commands.
  const BaseDirectory = Object.freeze({ Download: 7 });
  const bytesOf = (data) =>
    data instanceof Uint8Array ? data : data instanceof ArrayBuffer ? new Uint8Array(data) : new Uint8Array(data);
  const api = {
    core: { invoke },
    event: { listen: internals.listen, emit: internals.emit },
    fs: {
      BaseDirectory,
      writeFile: (path, data, options = {}) =>
        invoke("plugin:fs|write_file", { path, data: bytesOf(data), options }),
      writeTextFile: (path, text, options = {}) =>
        invoke("plugin:fs|write_text_file", { path, data: String(text), options }),
      mkdir: (path, options = {}) => invoke("plugin:fs|mkdir", { path, options }),
      create: (path, options = {}) => invoke("plugin:fs|create", { path, options }),
      remove: (path, options = {}) => invoke("plugin:fs|remove", { path, options }),
      rename: (oldPath, newPath, options = {}) => invoke("plugin:fs|rename", { oldPath, newPath, options }),
      copyFile: (fromPath, toPath, options = {}) => invoke("plugin:fs|copy_file", { fromPath, toPath, options }),
      truncate: (path, len = 0, options = {}) => invoke("plugin:fs|truncate", { path, len, options }),
    },
    opener: { openUrl: (url) => invoke("plugin:opener|open_url", { url }) },
    process: {
      exit: (code = 0) => invoke("plugin:process|exit", { code }),
      relaunch: () => invoke("plugin:process|restart"),
    },
    deepLink: { getCurrent: () => invoke("plugin:deep-link|get_current") },
  };
  Object.defineProperty(window, "__SUNDEW__", { value: Object.freeze(api), writable: false, configurable: false });
})();
