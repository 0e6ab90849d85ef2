/*
 * Decides whether a window may call a plug-in command and which scopes go with the call.
 * build_lists fills the grant and scope tables once, and permission_lists hands out that one
 * shared instance. check_command looks a key up in the denied table, then in the allowed one, and
 * attaches the scopes it finds as pointers into the lists. Scope patterns are not applied during
 * that check: url_in_scope tests a concrete URL against a scope separately, using the same
 * glob_match that compares window labels.
 */
#include "context/permissions.h"

#include <initializer_list>

#include "core/text.h"

namespace sundew {

namespace {

// Adds one grant per command under the key "plugin:<ns>|<cmd>", for example "plugin:fs|mkdir".
// Repeated calls for a key append to its grants and replace none. Without a scope number the
// command runs with its namespace's global scope at most.
void grant(PermissionLists& lists, std::string_view ns, std::initializer_list<std::string_view> commands,
           std::optional<uint64_t> scope = std::nullopt) {
  for (std::string_view cmd : commands) {
    Grant g;
    g.windows = {"main"};
    g.scope = scope;
    lists.allowed[std::string("plugin:") + std::string(ns) + "|" + std::string(cmd)].push_back(std::move(g));
  }
}

PermissionLists build_lists() {
  PermissionLists l;
  grant(l, "app", {"bundle_type", "default_window_icon", "identifier", "name", "version", "framework_version"});
  grant(l, "clerk", {"get_client_authorization_header", "initialize", "set_client_authorization_header"});
  grant(l, "overlay-titlebar", {"show_snap_overlay"});
  grant(l, "deep-link", {"get_current"});
  grant(l, "event", {"emit", "emit_to", "listen", "unlisten"});
  grant(l, "fs", {"copy_file", "create", "ftruncate", "mkdir", "remove", "rename", "truncate", "write", "write_file",
                  "write_text_file"});
  grant(l, "global-shortcut", {"is_registered", "register", "unregister", "unregister_all"});
  // The numbers 1 to 4 are keys into command_scopes, filled by the loop below. A new number needs
  // an entry there too, since check_command still allows a command whose number has no entry and
  // leaves command_scope null.
  grant(l, "http", {"fetch"}, 1);
  grant(l, "http", {"fetch_cancel"}, 2);
  grant(l, "http", {"fetch_read_body"}, 3);
  grant(l, "http", {"fetch_send"}, 4);
  grant(l, "image", {"from_bytes", "from_path", "new", "rgba", "size"});
  grant(l, "menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                    "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                    "set_checked", "set_enabled", "set_icon", "set_text", "text"});
  grant(l, "opener", {"open_url", "reveal_item_in_dir"});
  grant(l, "path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                    "resolve_directory"});
  grant(l, "process", {"exit", "restart"});
  grant(l, "resources", {"close"});
  grant(l, "store", {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload",
                     "reset", "save", "set", "values"});
  grant(l, "tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
  grant(l, "updater", {"check", "download", "download_and_install", "install"});
  grant(l, "webview", {"create_webview_window", "get_all_webviews", "internal_toggle_devtools",
                       "set_webview_position", "webview_position", "webview_size"});
  grant(l, "window",
        {"available_monitors", "center", "close", "current_monitor", "cursor_position", "destroy", "get_all_windows",
         "hide", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
         "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
         "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
         "outer_position", "outer_size", "primary_monitor", "scale_factor", "set_focus", "set_position", "set_size",
         "show", "start_dragging", "theme", "title", "toggle_maximize"});

  const Scope https_only{{{"url", "https://*"}}, {}};
  for (uint64_t n = 1; n <= 4; ++n) l.command_scopes[n] = https_only;
  l.global_scopes["fs"] = Scope{{{"path", "$DOWNLOAD"}, {"path", "$DOWNLOAD/*"}}, {}};
  l.global_scopes["opener"] =
      Scope{{{"url", "mailto:*"}, {"url", "tel:*"}, {"url", "http://*"}, {"url", "https://*"}}, {}};
  return l;
}

bool grant_matches(const Grant& g, std::string_view window_label, bool local_origin) {
  // Equality, not implication: a grant with local set matches only the own origin, and one with it
  // cleared would match only other origins.
  if (g.local != local_origin) return false;
  for (const std::string& pattern : g.windows) {
    if (glob_match(pattern, window_label)) return true;
  }
  return false;
}

// The first matching grant in insertion order wins, and its scope number is the one that counts.
// found may be null when only the yes or no matters.
bool any_match(const std::map<std::string, std::vector<Grant>, std::less<>>& map, std::string_view key,
               std::string_view window_label, bool local_origin, const Grant** found) {
  const auto it = map.find(key);
  if (it == map.end()) return false;
  for (const Grant& g : it->second) {
    if (grant_matches(g, window_label, local_origin)) {
      if (found) *found = &g;
      return true;
    }
  }
  return false;
}

}  // namespace

const PermissionLists& permission_lists() {
  // Built on the first call, with initialization guarded by the language against concurrent
  // callers. Pointers into it stay valid until the program's static objects are destroyed.
  static const PermissionLists lists = build_lists();
  return lists;
}

std::optional<std::pair<std::string_view, std::string_view>> split_plugin_command(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!key.starts_with(kPrefix)) return std::nullopt;
  key.remove_prefix(kPrefix.size());
  const size_t bar = key.find('|');
  // Both halves must be non-empty, so "plugin:fs|" and "plugin:|x" give nothing. The first bar
  // splits, and later ones stay in the command. The returned views point into the caller's text.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == key.size()) return std::nullopt;
  return std::pair{key.substr(0, bar), key.substr(bar + 1)};
}

AccessDecision check_command(const PermissionLists& lists, std::string_view key, std::string_view window_label,
                             bool local_origin) {
  AccessDecision d;
  const Grant* grant = nullptr;
  // A matching denial wins over any grant, and a key found in neither table is refused. The grant
  // pointer is set whenever execution gets past this test, which is why it is dereferenced below
  // without a check.
  if (any_match(lists.denied, key, window_label, local_origin, nullptr) ||
      !any_match(lists.allowed, key, window_label, local_origin, &grant)) {
    d.error = "Command " + std::string(key) + " not allowed by ACL";
    return d;
  }
  d.allowed = true;
  if (grant->scope) {
    const auto s = lists.command_scopes.find(*grant->scope);
    if (s != lists.command_scopes.end()) d.command_scope = &s->second;
  }
  // The two scopes are looked up independently, and either may stay null. "plugin:http|fetch" gets
  // command scope 1 and no global scope; "plugin:fs|mkdir" gets only the global scope of "fs".
  if (const auto ns = split_plugin_command(key)) {
    const auto g = lists.global_scopes.find(ns->first);
    if (g != lists.global_scopes.end()) d.global_scope = &g->second;
  }
  return d;
}

bool glob_match(std::string_view pattern, std::string_view text, bool stop_at_slash) {
  // Iterative matcher with one backtrack point per "*".
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos && !(stop_at_slash && text[mark] == '/')) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool url_in_scope(const Scope& scope, std::string_view url) {
  for (char c : url) {
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed; otherwise
    // non-ASCII text would be refused as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string normal = ascii_lower(url.substr(0, colon)) + std::string(url.substr(colon));
  const auto matches = [&](const ScopeValue& v) { return v.key == "url" && glob_match(v.pattern, normal); };
  // Deny entries come first so that they override any allow entry. A scope with no allow entries
  // matches no URL.
  for (const ScopeValue& v : scope.deny) {
    if (matches(v)) return false;
  }
  for (const ScopeValue& v : scope.allow) {
    if (matches(v)) return true;
  }
  return false;
}

}  // namespace sundew
