#pragma once
// The permission lists of the window "main": which plug-in commands the page may call, with
// which scopes, and the check that applies them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sundew {

// One grant of a command.
struct Grant {
  bool local = true;                     // pages of the own origin only
  std::vector<std::string> windows;      // window label glob patterns
  std::vector<std::string> webviews;     // web-view label glob patterns
  std::optional<uint64_t> scope;         // command scope number
};

// One scope entry: a member name ("url" or "path") and its pattern.
struct ScopeValue {
  std::string key;
  std::string pattern;
};

// Allow and deny lists of a scope.
struct Scope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// The resolved lists carried in the context.
struct PermissionLists {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
  std::map<uint64_t, Scope> command_scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;
};

// This build's lists.
const PermissionLists& permission_lists();

// Outcome of the check: the scopes the command runs with, or the rejection text.
struct AccessDecision {
  bool allowed = false;
  std::string error;
  const Scope* command_scope = nullptr;
  const Scope* global_scope = nullptr;
};

// Checks a plug-in command key ("plugin:fs|write_file") for a caller window and origin kind.
AccessDecision check_command(const PermissionLists& lists, std::string_view key, std::string_view window_label,
                             bool local_origin);

// Glob match where "*" matches any run of characters ("/" too unless stop_at_slash).
bool glob_match(std::string_view pattern, std::string_view text, bool stop_at_slash = false);

// Whether a URL matches a {"url": pattern} allow entry and no deny entry; the scheme is
// compared case-insensitively and a URL with spaces or control characters never matches.
bool url_in_scope(const Scope& scope, std::string_view url);

// Splits "plugin:ns|cmd" into namespace and command; nothing for an application command.
std::optional<std::pair<std::string_view, std::string_view>> split_plugin_command(std::string_view key);

}  // namespace sundew
