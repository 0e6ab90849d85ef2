import { invoke, invokePlugin } from "./internals";

/** Base-folder codes of the file-system commands. */
export const BaseDirectory = { Download: 7 } as const;

/** The shell's own command: hides, focuses or shows the window "main". */
export function toggleMainWindow(): Promise<null> {
  return invoke<null>("toggle_main_window");
}

/** Application facts and the default window icon. */
export const app = {
  version: () => invokePlugin<string>("app", "version"),
  name: () => invokePlugin<string>("app", "name"),
  identifier: () => invokePlugin<string>("app", "identifier"),
  frameworkVersion: () => invokePlugin<string>("app", "framework_version"),
  bundleType: () => invokePlugin<string | null>("app", "bundle_type"),
  /** Resolves to the image resource id of the 32x32 brand icon. */
  defaultWindowIcon: () => invokePlugin<number>("app", "default_window_icon"),
};

/** Images held by the shell, addressed by resource id. */
export const image = {
  rgba: (rid: number) => invokePlugin<Uint8Array>("image", "rgba", { rid }),
  size: (rid: number) => invokePlugin<{ width: number; height: number }>("image", "size", { rid }),
  fromBytes: (bytes: Uint8Array) => invokePlugin<number>("image", "from_bytes", { bytes }),
  new: (rgba: Uint8Array, width: number, height: number) => invokePlugin<number>("image", "new", { rgba, width, height }),
  close: (rid: number) => invokePlugin<null>("resources", "close", { rid }),
};

/** The calling window (or the one labelled). */
export const currentWindow = {
  minimize: () => invokePlugin<null>("window", "minimize"),
  maximize: () => invokePlugin<null>("window", "maximize"),
  toggleMaximize: () => invokePlugin<null>("window", "toggle_maximize"),
  isMaximized: () => invokePlugin<boolean>("window", "is_maximized"),
  isVisible: () => invokePlugin<boolean>("window", "is_visible"),
  isFocused: () => invokePlugin<boolean>("window", "is_focused"),
  close: () => invokePlugin<null>("window", "close"),
  hide: () => invokePlugin<null>("window", "hide"),
  show: () => invokePlugin<null>("window", "show"),
  setFocus: () => invokePlugin<null>("window", "set_focus"),
  center: () => invokePlugin<null>("window", "center"),
  startDragging: () => invokePlugin<null>("window", "start_dragging"),
  title: () => invokePlugin<string>("window", "title"),
  /** Refused by the permission lists; kept so that callers see the shell's answer. */
  setTitle: (title: string) => invokePlugin<null>("window", "set_title", { title }),
  /** Refused by the permission lists. */
  unmaximize: () => invokePlugin<null>("window", "unmaximize"),
};

/** The title bar's snap overlay (no plug-in of that namespace is registered on this platform). */
export function showSnapOverlay(): Promise<null> {
  return invokePlugin<null>("overlay-titlebar", "show_snap_overlay");
}

/** Opens or closes the web inspector (development builds only). */
export function toggleDevtools(): Promise<null> {
  return invokePlugin<null>("webview", "internal_toggle_devtools");
}

/** File-system writes, limited by the shell to the Downloads folder and its direct entries. */
export const fs = {
  writeFile: (path: string, data: Uint8Array, options: { baseDir?: number; append?: boolean } = {}) =>
    invokePlugin<null>("fs", "write_file", { path, data, options }),
  writeTextFile: (path: string, text: string, options: { baseDir?: number; append?: boolean } = {}) =>
    invokePlugin<null>("fs", "write_text_file", { path, data: text, options }),
  mkdir: (path: string, options: { baseDir?: number } = {}) => invokePlugin<null>("fs", "mkdir", { path, options }),
  remove: (path: string, options: { baseDir?: number; recursive?: boolean } = {}) =>
    invokePlugin<null>("fs", "remove", { path, options }),
  rename: (oldPath: string, newPath: string, options: { oldPathBaseDir?: number; newPathBaseDir?: number } = {}) =>
    invokePlugin<null>("fs", "rename", { oldPath, newPath, options }),
  copyFile: (fromPath: string, toPath: string, options: { fromPathBaseDir?: number; toPathBaseDir?: number } = {}) =>
    invokePlugin<null>("fs", "copy_file", { fromPath, toPath, options }),
};

/** Writes bytes under a file name into the user's Downloads folder, replacing a file of that name. */
export function writeDownload(fileName: string, data: Uint8Array): Promise<null> {
  return fs.writeFile(fileName, data, { baseDir: BaseDirectory.Download });
}

/** Links opened with the system's default handler (mailto:, tel:, http:, https:). */
export const opener = {
  openUrl: (url: string) => invokePlugin<null>("opener", "open_url", { url }),
  revealItemInDir: (path: string) => invokePlugin<null>("opener", "reveal_item_in_dir", { path }),
};

/** Ending and relaunching the program. */
export const process = {
  exit: (code = 0) => invokePlugin<never>("process", "exit", { code }),
  relaunch: () => invokePlugin<never>("process", "restart"),
};

/** Deep links: the program acts on none. */
export const deepLink = {
  getCurrent: () => invokePlugin<string[] | null>("deep-link", "get_current"),
};

/** Folders of the page's numbering and path text helpers. */
export const path = {
  resolveDirectory: (directory: number, subpath?: string) =>
    invokePlugin<string>("path", "resolve_directory", { directory, path: subpath }),
  join: (...paths: string[]) => invokePlugin<string>("path", "join", { paths }),
  basename: (p: string, ext?: string) => invokePlugin<string>("path", "basename", { path: p, ext }),
  dirname: (p: string) => invokePlugin<string>("path", "dirname", { path: p }),
  extname: (p: string) => invokePlugin<string>("path", "extname", { path: p }),
};

/** A key-value store kept by the shell as a JSON file (named by a plain file name). */
export class Store {
  private constructor(readonly rid: number) {}

  static async load(name: string, options: { defaults?: Record<string, unknown> } = {}): Promise<Store> {
    return new Store(await invokePlugin<number>("store", "load", { path: name, options }));
  }
  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await invokePlugin<[T, boolean]>("store", "get", { rid: this.rid, key });
    return exists ? value : undefined;
  }
  set(key: string, value: unknown) {
    return invokePlugin<null>("store", "set", { rid: this.rid, key, value });
  }
  has(key: string) {
    return invokePlugin<boolean>("store", "has", { rid: this.rid, key });
  }
  delete(key: string) {
    return invokePlugin<boolean>("store", "delete", { rid: this.rid, key });
  }
  keys() {
    return invokePlugin<string[]>("store", "keys", { rid: this.rid });
  }
  clear() {
    return invokePlugin<null>("store", "clear", { rid: this.rid });
  }
  save() {
    return invokePlugin<null>("store", "save", { rid: this.rid });
  }
}

/** One web request through the shell (only https: addresses). */
export interface HttpRequest {
  method: string;
  url: string;
  headers: [string, string][];
  data?: Uint8Array | null;
  connectTimeout?: number;
}

/** The head of a response from `http.send`. */
export interface HttpResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

/** The HTTP plug-in's four commands. */
export const http = {
  fetch: (clientConfig: HttpRequest) => invokePlugin<number>("http", "fetch", { clientConfig }),
  send: (rid: number) => invokePlugin<HttpResponseHead>("http", "fetch_send", { rid }),
  readBody: (rid: number) => invokePlugin<Uint8Array>("http", "fetch_read_body", { rid }),
  cancel: (rid: number) => invokePlugin<null>("http", "fetch_cancel", { rid }),
};

/** The authentication-service client's shell side. */
export const clerk = {
  initialize: () => invokePlugin<{ publishableKey: string }>("clerk", "initialize"),
  getClientAuthorizationHeader: () => invokePlugin<string | null>("clerk", "get_client_authorization_header"),
  setClientAuthorizationHeader: (header: string | null) =>
    invokePlugin<null>("clerk", "set_client_authorization_header", { header }),
};

/** What an update check offers. */
export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
}

/** The updater's commands. */
export const updater = {
  check: (options: { timeout?: number; headers?: [string, string][] } = {}) =>
    invokePlugin<UpdateMetadata | null>("updater", "check", options),
  download: (rid: number) => invokePlugin<null>("updater", "download", { rid }),
  install: (rid: number) => invokePlugin<null>("updater", "install", { rid }),
  downloadAndInstall: (rid: number) => invokePlugin<null>("updater", "download_and_install", { rid }),
};

/** OS-wide shortcuts; presses arrive as the event `ShellEvents.globalShortcut`. */
export const globalShortcut = {
  register: (shortcuts: string[]) => invokePlugin<null>("global-shortcut", "register", { shortcuts }),
  unregister: (shortcuts: string[]) => invokePlugin<null>("global-shortcut", "unregister", { shortcuts }),
  unregisterAll: () => invokePlugin<null>("global-shortcut", "unregister_all"),
  isRegistered: (shortcut: string) => invokePlugin<boolean>("global-shortcut", "is_registered", { shortcut }),
};

/** Tray icons; their events arrive as `ShellEvents.tray`. */
export const tray = {
  new: (options: { id?: string; icon?: number; tooltip?: string; menuOnLeftClick?: boolean }) =>
    invokePlugin<[number, string]>("tray", "new", { options }),
  removeById: (id: string) => invokePlugin<null>("tray", "remove_by_id", { id }),
};
