export { coreAppHotkeys, defaultHotkeys, useHotkeyMatchers, useHotkeys, type HotkeyName } from "./hotkey-table";
export { useCoreAppNavActions, type CoreAppNavActions } from "./use-core-app-nav-actions";
export { WorkspaceHotKeyManager } from "./workspace-hotkey-manager";
