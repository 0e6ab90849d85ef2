// Permission lists, their check, URL scopes and glob matching.
#include <gtest/gtest.h>

#include "context/permissions.h"

namespace sundew {
namespace {

// Checks the permission table of this build together with the functions that read it. A command
// key, a window label and whether the page is local go into check_command, which answers with a
// decision, an error text when it refuses, and pointers to the scopes that come with the grant.
// For commands that take a URL, url_in_scope then judges the address against such a scope. The
// glob matcher and the splitting of command names are tested separately, without the table.
TEST(PermissionLists, ShapeOfThisBuild) {
  const PermissionLists& l = permission_lists();
  // The counts are exact, so a permission added or removed on purpose has to be changed here as
  // well.
  EXPECT_EQ(l.allowed.size(), 146u);
  EXPECT_TRUE(l.denied.empty());
  EXPECT_EQ(l.command_scopes.size(), 4u);
  EXPECT_EQ(l.global_scopes.size(), 2u);
  for (const auto& [key, grants] : l.allowed) {
    for (const Grant& g : grants) {
      EXPECT_TRUE(g.local) << key;
      EXPECT_EQ(g.windows, std::vector<std::string>{"main"}) << key;
      // This holds in both directions: each grant of an http command carries a scope, and no other
      // grant does.
      EXPECT_EQ(g.scope.has_value(), key.starts_with("plugin:http|")) << key;
    }
  }
}

TEST(PermissionCheck, Table) {
  struct Case {
    std::string key;
    std::string window;
    bool local;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:fs|write_file", "main", true, true},
      {"plugin:fs|read_file", "main", true, false},
      {"plugin:fs|read_text_file", "main", true, false},
      {"plugin:fs|exists", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|unmaximize", "main", true, false},
      {"plugin:window|minimize", "main", true, true},
      {"plugin:window|start_dragging", "main", true, true},
      {"plugin:webview|internal_toggle_devtools", "main", true, true},
      {"plugin:os|platform", "main", true, false},
      {"plugin:dialog|open", "main", true, false},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:app|default_window_icon", "main", true, true},
      {"plugin:app|app_hide", "main", true, false},
      {"plugin:clerk|initialize", "main", true, true},
      {"plugin:updater|check", "main", true, true},
      {"plugin:global-shortcut|register_all", "main", true, false},
      {"plugin:event|listen", "other", true, false},     // another window label
      {"plugin:event|listen", "main2", true, false},     // the pattern "main" matches "main" only
      {"plugin:event|listen", "main", false, false},     // a page of another origin
      {"plugin:process|exit", "main", false, false},
  };
  for (const Case& c : cases) {
    const AccessDecision d = check_command(permission_lists(), c.key, c.window, c.local);
    EXPECT_EQ(d.allowed, c.allowed) << c.key << " " << c.window << " " << c.local;
    if (!c.allowed) {
      // The text is the same for an unlisted command, a wrong window and a foreign page, so it
      // doesn't tell the page which of them applied.
      EXPECT_EQ(d.error, "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(PermissionCheck, ScopesTravelWithTheGrant) {
  for (const char* key : {"plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
                          "plugin:http|fetch_cancel"}) {
    const AccessDecision d = check_command(permission_lists(), key, "main", true);
    ASSERT_TRUE(d.allowed) << key;
    // Must stop the test when null, because the next lines follow the pointer.
    ASSERT_NE(d.command_scope, nullptr) << key;
    ASSERT_EQ(d.command_scope->allow.size(), 1u);
    EXPECT_EQ(d.command_scope->allow[0].pattern, "https://*");
    EXPECT_EQ(d.global_scope, nullptr);
  }
  // The reverse of the http commands: the scope belongs to the plugin as a whole, so the command's
  // own pointer stays null.
  const AccessDecision fs = check_command(permission_lists(), "plugin:fs|write_file", "main", true);
  ASSERT_NE(fs.global_scope, nullptr);
  EXPECT_EQ(fs.global_scope->allow.size(), 2u);
  EXPECT_EQ(fs.command_scope, nullptr);
  EXPECT_NE(check_command(permission_lists(), "plugin:opener|open_url", "main", true).global_scope, nullptr);
}

TEST(UrlScope, HttpAndOpenerScopes) {
  // The key 1 must go on naming the http scope; if the scopes are renumbered, the table below
  // tests the wrong one.
  const Scope& http = permission_lists().command_scopes.at(1);
  const Scope& opener = permission_lists().global_scopes.at("opener");
  struct Case {
    std::string url;
    bool http, opener;
  };
  const Case cases[] = {
      {"https://127.0.0.1:4201/v1/client", true, true},
      {"HTTPS://example.com/", true, true},
      {"http://127.0.0.1:4202/", false, true},
      {"mailto:someone@example.com", false, true},
      {"tel:+4912345", false, true},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"data:text/html,x", false, false},
      {"vovudoveriv://open", false, false},
      {"https://exa mple.com/", false, false},
      {"https://example.com/\n", false, false},
      {"", false, false},
      {"https:", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_in_scope(http, c.url), c.http) << c.url;
    EXPECT_EQ(url_in_scope(opener, c.url), c.opener) << c.url;
  }
  // The first list allows and the second denies. The blocked address matches both patterns, so the
  // denial has to win.
  Scope denying{{{"url", "https://*"}}, {{"url", "https://blocked.example/*"}}};
  EXPECT_FALSE(url_in_scope(denying, "https://blocked.example/x"));
  EXPECT_TRUE(url_in_scope(denying, "https://fine.example/x"));
}

TEST(Glob, Table) {
  struct Case {
    std::string pattern, text;
    bool slash_stops, match;
  };
  const Case cases[] = {
      {"main", "main", false, true},      {"main", "main2", false, false}, {"main*", "main2", false, true},
      {"*", "", false, true},             {"a*c", "abbbc", false, true},    {"a*c", "abbb", false, false},
      {"/d/*", "/d/x", true, true},       {"/d/*", "/d/x/y", true, false}, {"/d/*", "/d/x/y", false, true},
      {"/d", "/d/x", true, false},        {"https://*", "https://", false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text, c.slash_stops), c.match) << c.pattern << " " << c.text;
}

TEST(PluginCommandNames, Split) {
  EXPECT_EQ(split_plugin_command("plugin:fs|write_file"), (std::pair<std::string_view, std::string_view>{"fs", "write_file"}));
  // In turn: no prefix, no bar, an empty plugin name, an empty command name, and a prefix that is
  // merely similar.
  for (const char* bad : {"toggle_main_window", "plugin:fs", "plugin:|x", "plugin:fs|", "plugins:fs|x"}) {
    EXPECT_FALSE(split_plugin_command(bad)) << bad;
  }
}

}  // namespace
}  // namespace sundew
