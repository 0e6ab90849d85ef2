/*
 * Answers the page's commands for paths, events, windows, web views, the app itself, resources and
 * images. Each plug-in compares call.command with the names it knows, reads call.args and replies
 * through ok, fail or done, which also return true to mark the call as handled; returning false
 * leaves it unhandled. Images live in a process-wide table guarded by a mutex: the image and app
 * plug-ins add entries and give the page a number, and the resources plug-in removes them.
 * Positions and sizes reach the page in physical pixels, while GTK works in logical ones, so
 * window and monitor commands carry a scale factor along.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/gobject_ptr.h"
#include "core/json_util.h"
#include "app/window_geometry.h"
#include "plugins/core/resources.h"
#include "plugins/fs/fs_scope.h"
#include "plugins/plugins.h"

namespace sundew {

namespace fs = std::filesystem;

namespace {
// Guards both the table and the number counter below.
std::mutex g_resources_mutex;
std::map<uint64_t, std::shared_ptr<ImageResource>> g_images;
// Starts at 1, so 0 is not given to an image.
uint64_t g_next_rid = 1;
}  // namespace

uint64_t add_image(std::shared_ptr<ImageResource> image) {
  std::lock_guard lock(g_resources_mutex);
  // The number is used and raised under one lock, so two threads cannot get the same one. Closing
  // an image does not free its number for reuse.
  g_images[g_next_rid] = std::move(image);
  return g_next_rid++;
}

// The returned pointer shares ownership: the image stays usable for the caller even if it is
// closed meanwhile.
std::shared_ptr<ImageResource> find_image(uint64_t rid) {
  std::lock_guard lock(g_resources_mutex);
  const auto it = g_images.find(rid);
  return it == g_images.end() ? nullptr : it->second;
}

// Drops only the table's share of the image; the pixels go once the last holder lets go. False
// means the number was unknown.
bool close_resource(uint64_t rid) {
  std::lock_guard lock(g_resources_mutex);
  return g_images.erase(rid) > 0;
}

namespace {

// Returning true lets a command reply and report itself as handled in one return statement.
bool ok(CommandCall& call, const Json& value) {
  call.reply(dump_json(value));
  return true;
}
// Also returns true: a command that failed was still recognized.
bool fail(CommandCall& call, std::string message) {
  call.reply(Error{std::move(message)});
  return true;
}
// For operations without a value: success replies null, failure replies the error text.
bool done(CommandCall& call, const Result<void>& r) { return r ? ok(call, nullptr) : fail(call, r.error()); }

// Namespaces the framework offers but this platform does not carry.
class UnsupportedPlugin final : public Plugin {
 public:
  UnsupportedPlugin(std::string_view name, std::string message) : name_(name), message_(std::move(message)) {}
  std::string_view name() const override { return name_; }
  // Every command gets the same error, so the page receives an answer that names the reason.
  bool invoke(App&, CommandCall& call) override { return fail(call, message_); }

 private:
  std::string_view name_;
  std::string message_;
};

// Answers from the AppContext; only the icon command creates something, an image resource.
class AppPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  bool invoke(App& app, CommandCall& call) override {
    const AppContext& c = app.context();
    if (call.command == "version") return ok(call, c.package.version.to_string());
    if (call.command == "name") return ok(call, c.package.name);
    if (call.command == "identifier") return ok(call, c.identifier);
    if (call.command == "framework_version") {
      // These functions report the library loaded at run time, which can differ from the headers
      // used for the build.
      return ok(call, "webkitgtk " + std::to_string(webkit_get_major_version()) + "." +
                          std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version()));
    }
    if (call.command == "bundle_type") return ok(call, nullptr);  // no installer marker on this platform
    if (call.command == "default_window_icon") {
      const Icon& icon = c.default_window_icon;
      auto image = std::make_shared<ImageResource>();
      // Copies the pixels, so the resource does not depend on the context's icon. Each call adds
      // another image, which stays in the table until the page closes its number.
      image->rgba.assign(reinterpret_cast<const char*>(icon.rgba.data()), icon.rgba.size());
      image->width = icon.width;
      image->height = icon.height;
      return ok(call, add_image(std::move(image)));
    }
    return false;
  }
};

// Event names: letters, digits, "-", "/", ":" and "_" only.
bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (char ch : name) {
    const bool good = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                      ch == '/' || ch == ':' || ch == '_';
    if (!good) return false;
  }
  return true;
}

// Checks event names and passes events on to windows. It keeps no list of listeners.
class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  bool invoke(App& app, CommandCall& call) override {
    const Json& a = call.args;
    if (call.command == "listen" || call.command == "unlisten") {
      const std::string event = a.at("event").get<std::string>();
      if (!valid_event_name(event)) return fail(call, "invalid event name: " + event);
      // Nothing is registered here: listen gives the page's own handler value back, or 0 when
      // there is none, and unlisten replies null.
      return ok(call, call.command == "listen" ? a.value("handler", Json(0)) : Json(nullptr));
    }
    if (call.command == "emit" || call.command == "emit_to") {
      const std::string event = a.at("event").get<std::string>();
      if (!valid_event_name(event)) return fail(call, "invalid event name: " + event);
      // An event without a payload is delivered with null.
      const std::string payload = dump_json(a.contains("payload") ? a["payload"] : Json());
      if (call.command == "emit") {
        app.emit(event, payload);
      } else {
        const Json& target = a.at("target");
        // The target is either the label itself or an object with a "label" member; an object
        // without one gives an empty label.
        const std::string label = target.is_string() ? target.get<std::string>() : target.value("label", std::string());
        // With no such window the event is dropped, and the page still gets a success reply.
        if (Window* w = app.find_window(label)) w->deliver_event(event, payload);
      }
      return ok(call, nullptr);
    }
    return false;
  }
};

// A monitor as the window commands describe it: physical pixels; null for none.
Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  // The part of the monitor left over by panels and docks.
  gdk_monitor_get_workarea(monitor, &work);
  // GDK reports geometry in logical pixels, so each monitor's own scale goes into the conversions
  // below.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // GDK may not know the model, in which case the name is null.
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"position", physical_position(area.x, area.y, scale)},
              {"size", physical_size(area.width, area.height, scale)},
              {"workArea", {{"position", physical_position(work.x, work.y, scale)},
                            {"size", physical_size(work.width, work.height, scale)}}},
              {"scaleFactor", scale}};
}

// The monitor that holds a point (logical pixels), or null when the point is off every monitor.
GdkMonitor* monitor_at(GdkDisplay* display, int x, int y) {
  // Without a display the loop does not run and the answer is null.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(m, &area);
    // The right and bottom edges are outside: a monitor at x 0 with width 1920 holds 0 to 1919,
    // and 1920 belongs to a neighbour that starts there.
    if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) return m;
  }
  return nullptr;
}

// The desktop's light or dark preference as GTK knows it (the theme's dark variant); null when unknown.
Json desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return nullptr;
  gboolean dark = FALSE;
  GCharPtr name;
  {
    gchar* raw = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &raw, nullptr);
    // g_object_get hands over a copy of the string; the pointer takes it and frees it.
    name.reset(raw);
  }
  // A dark theme can be chosen by name while the preference flag is off, as with "Adwaita-dark",
  // so either sign counts.
  const bool dark_name = name && std::string_view(name.get()).find("-dark") != std::string_view::npos;
  return dark || dark_name ? "dark" : "light";
}

// Commands come in two groups, and their order matters. Those about the display or the list of
// windows run first and need no window; after the null check, the rest act on w.
class WindowPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  bool invoke(App& app, CommandCall& call) override {
    Window* w = call.window;
    if (call.args.contains("label") && call.args["label"].is_string()) {
      // A label selects another window than the calling one. An unknown label makes w null, which
      // is an error only for commands that need a window.
      w = app.find_window(call.args["label"].get<std::string>());
    }
    const std::string_view cmd = call.command;
    if (cmd == "get_all_windows") {
      Json labels = Json::array();
      for (const auto& config : app.context().windows) {
        // Goes through the configured windows and keeps those that exist now, in configuration
        // order.
        if (app.find_window(config.label)) labels.push_back(config.label);
      }
      return ok(call, labels);
    }
    if (cmd == "available_monitors") {
      Json list = Json::array();
      GdkDisplay* display = gdk_display_get_default();
      for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      }
      return ok(call, list);
    }
    if (cmd == "primary_monitor") {
      GdkDisplay* display = gdk_display_get_default();
      // A desktop need not have a primary monitor; the reply is then null.
      return ok(call, monitor_json(display ? gdk_display_get_primary_monitor(display) : nullptr));
    }
    if (cmd == "monitor_from_point") {
      GdkDisplay* display = gdk_display_get_default();
      const Json& a = call.args;
      if (!a.contains("x") || !a.contains("y") || !a["x"].is_number() || !a["y"].is_number()) {
        return fail(call, "invalid point: expected numbers x and y");
      }
      // The monitor that holds the point is not known before the conversion, so the first
      // monitor's scale is used, or 1 when there is none.
      const int scale = display && gdk_display_get_n_monitors(display) > 0
                            ? gdk_monitor_get_scale_factor(gdk_display_get_monitor(display, 0))
                            : 1;
      // Wraps the plain numbers in the tagged "Physical" form, so logical_position handles them
      // like a position sent by the page.
      auto at = logical_position(Json{{"Physical", {{"x", a["x"]}, {"y", a["y"]}}}}, scale);
      if (!at) return fail(call, at.error());
      return ok(call, monitor_json(monitor_at(display, at->x, at->y)));
    }
    if (cmd == "cursor_position") {
      GdkDisplay* display = gdk_display_get_default();
      GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (!pointer) return fail(call, "no pointer device");
      int x = 0, y = 0;
      GdkScreen* screen = nullptr;
      gdk_device_get_position(pointer, &screen, &x, &y);
      // The monitor is looked up in logical pixels first, because its scale is needed for the
      // physical reply. A pointer off every monitor is reported with scale 1.
      GdkMonitor* monitor = monitor_at(display, x, y);
      return ok(call, physical_position(x, y, monitor ? gdk_monitor_get_scale_factor(monitor) : 1));
    }
    // Everything below uses w, so a command that needs no window has to stand above this line.
    if (!w) return fail(call, "window not found");
    if (cmd == "current_monitor") {
      // The monitor under the middle of the window (GTK's own choice for a window that spans several).
      auto g = w->geometry();
      if (!g) return fail(call, g.error());
      const ScreenRect& r = g->outer;
      // A window at x 100 with width 800 is looked up at 100 + 400 = 500. If its middle is off
      // every monitor, the reply is null.
      return ok(call, monitor_json(monitor_at(gdk_display_get_default(), r.x + r.width / 2, r.y + r.height / 2)));
    }
    // The counterpart of done for yes-or-no questions: replies the flag, or the error when it
    // could not be read.
    const auto answer = [&](Result<bool> r) { return r ? ok(call, *r) : fail(call, r.error()); };
    if (cmd == "minimize") return done(call, w->minimize());
    if (cmd == "maximize") return done(call, w->maximize());
    if (cmd == "toggle_maximize" || cmd == "internal_toggle_maximize") return done(call, w->toggle_maximize());
    if (cmd == "is_maximized") return answer(w->is_maximized());
    if (cmd == "close" || cmd == "destroy") return done(call, w->close());
    if (cmd == "hide") return done(call, w->hide());
    if (cmd == "show") return done(call, w->show());
    if (cmd == "set_focus") return done(call, w->set_focus());
    if (cmd == "center") return done(call, w->center());
    if (cmd == "start_dragging") return done(call, w->start_dragging());
    if (cmd == "is_visible") return answer(w->is_visible());
    if (cmd == "is_focused") return answer(w->is_focused());
    if (cmd == "title") return ok(call, w->title());
    if (cmd == "is_minimized") return answer(w->is_minimized());
    if (cmd == "is_fullscreen") return answer(w->is_fullscreen());
    if (cmd == "is_decorated") return answer(w->is_decorated());
    if (cmd == "is_always_on_top") return answer(w->is_always_on_top());
    // Both names get the same answer: a window counts as maximizable when it is resizable.
    if (cmd == "is_resizable" || cmd == "is_maximizable") return answer(w->is_resizable());
    if (cmd == "is_closable") return answer(w->is_closable());
    if (cmd == "is_enabled") return answer(w->is_enabled());
    if (cmd == "is_minimizable") return ok(call, true);  // every toplevel can be iconified
    if (cmd == "theme") return ok(call, desktop_theme());
    // These commands share one reading of the geometry, so the scale used for a conversion belongs
    // to the same moment as the numbers.
    if (cmd == "set_position" || cmd == "set_size" || cmd == "inner_size" || cmd == "outer_size" ||
        cmd == "inner_position" || cmd == "outer_position" || cmd == "scale_factor") {
      auto g = w->geometry();
      if (!g) return fail(call, g.error());
      // Only the two setters use it. A missing value becomes null and goes through the same
      // conversion as a given one.
      const Json value = call.args.contains("value") ? call.args["value"] : Json();
      if (cmd == "set_position") {
        auto at = logical_position(value, g->scale);
        // A value that cannot be converted replies the error and leaves the window where it is.
        return at ? done(call, w->set_position(*at)) : fail(call, at.error());
      }
      if (cmd == "set_size") {
        auto size = logical_size(value, g->scale);
        return size ? done(call, w->set_size(*size)) : fail(call, size.error());
      }
      if (cmd == "inner_size") return ok(call, physical_size(g->inner.width, g->inner.height, g->scale));
      if (cmd == "outer_size") return ok(call, physical_size(g->outer.width, g->outer.height, g->scale));
      if (cmd == "inner_position") return ok(call, physical_position(g->inner.x, g->inner.y, g->scale));
      if (cmd == "outer_position") return ok(call, physical_position(g->outer.x, g->outer.y, g->scale));
      // Only scale_factor is left here; a name added to the condition above needs its own branch
      // before this line.
      return ok(call, g->scale);
    }
    // Unknown names get an error reply instead of false, so the page learns which command is
    // missing.
    return fail(call, "window command " + std::string(cmd) + " is not supported on this platform");
  }
};

// Knows two commands; any other gets an error reply with its name.
class WebviewPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "webview"; }
  bool invoke(App& app, CommandCall& call) override {
    if (call.command == "internal_toggle_devtools") {
      if (!call.window) return fail(call, "window not found");
      return done(call, call.window->toggle_devtools());
    }
    if (call.command == "get_all_webviews") {
      Json out = Json::array();
      for (const auto& config : app.context().windows) {
        // A web view is listed under its window's label, so both members hold the same text.
        if (app.find_window(config.label)) out.push_back(Json{{"label", config.label}, {"windowLabel", config.label}});
      }
      return ok(call, out);
    }
    return fail(call, "webview command " + std::string(call.command) + " is not supported on this platform");
  }
};

// Turns raw pixels or encoded image data into entries of the image table, and reads them back by
// number.
class ImagePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "image"; }
  bool invoke(App&, CommandCall& call) override {
    const Json& a = call.args;
    if (call.command == "new") {
      auto bytes = bytes_from_json(a.at("rgba"));
      if (!bytes) return fail(call, bytes.error());
      const auto width = a.at("width").get<uint32_t>(), height = a.at("height").get<uint32_t>();
      // Each pixel takes four bytes, so a 2 by 3 image must bring 2 * 3 * 4 = 24 bytes.
      if (uint64_t(width) * height * 4 != bytes->size()) return fail(call, "rgba length does not match the size");
      return ok(call, add_image(std::make_shared<ImageResource>(ImageResource{std::move(*bytes), width, height})));
    }
    if (call.command == "from_bytes") {
      auto bytes = bytes_from_json(a.at("bytes"));
      if (!bytes) return fail(call, bytes.error());
      GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
      GError* raw = nullptr;
      if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), &raw) ||
          !gdk_pixbuf_loader_close(loader.get(), &raw)) {
        // Takes ownership of the error to free it; the text below covers the case that none was
        // set.
        GErrorPtr e(raw);
        return fail(call, std::string("cannot decode image: ") + (e ? e->message : "unknown format"));
      }
      // Still owned by the loader, so it is not released here.
      GdkPixbuf* pix = gdk_pixbuf_loader_get_pixbuf(loader.get());
      // Makes a new pixbuf with four channels, which the row copy below relies on. FALSE means
      // that no colour is turned transparent.
      GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(pix, FALSE, 0, 0, 0));
      const int w = gdk_pixbuf_get_width(rgba.get()), h = gdk_pixbuf_get_height(rgba.get());
      const int stride = gdk_pixbuf_get_rowstride(rgba.get());
      const guchar* px = gdk_pixbuf_read_pixels(rgba.get());
      auto image = std::make_shared<ImageResource>();
      image->width = uint32_t(w);
      image->height = uint32_t(h);
      // Rows may be padded, so each is copied alone: a width of 3 takes 12 bytes from the row
      // start, and the next row begins a full stride later.
      for (int y = 0; y < h; ++y) image->rgba.append(reinterpret_cast<const char*>(px + y * stride), size_t(w) * 4);
      return ok(call, add_image(std::move(image)));
    }
    if (call.command == "from_path") return fail(call, "reading images from paths is not supported");
    if (call.command == "rgba" || call.command == "size") {
      auto image = find_image(a.at("rid").get<uint64_t>());
      if (!image) return fail(call, "image not found");
      // The pixels travel as a base64 byte marker, not as an array of numbers.
      if (call.command == "rgba") return ok(call, bytes_to_json(image->rgba));
      return ok(call, Json{{"width", image->width}, {"height", image->height}});
    }
    return false;
  }
};

class ResourcesPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "resources"; }
  bool invoke(App&, CommandCall& call) override {
    if (call.command != "close") return false;
    // The result is ignored on purpose of the reply: closing an unknown or already closed number
    // also answers null.
    close_resource(call.args.at("rid").get<uint64_t>());
    return ok(call, nullptr);
  }
};

// Base folders of the page's numbering that this platform resolves.
std::optional<fs::path> base_directory(const App& app, int code) {
  const fs::path home = g_get_home_dir();
  switch (code) {
    case 2: return fs::path(g_get_user_cache_dir());
    case 3: return fs::path(g_get_user_config_dir());
    case 4: case 5: return fs::path(g_get_user_data_dir());
    // The desktop may have no documents folder configured; then "Documents" under the home folder
    // is used, whether or not it exists.
    case 6: if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) return fs::path(d); return home / "Documents";
    case kDownloadBaseDir: return app.downloads_dir();
    case 12: return fs::path(g_get_tmp_dir());
    // The configuration folder gets the app's identifier appended here, while the data and cache
    // folders below come from the app object.
    case 13: return fs::path(g_get_user_config_dir()) / app.context().identifier;
    case 14: case 15: return app.data_dir();
    case 16: return app.cache_dir();
    case 17: return app.data_dir() / "logs";
    case 21: return home;
    // A number without a case here makes resolve_directory reply "unknown path".
    default: return std::nullopt;
  }
}

// Works on path text alone: results are normalized or cut by spelling, and nothing checks that a
// path exists.
class PathPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "path"; }
  bool invoke(App& app, CommandCall& call) override {
    const Json& a = call.args;
    const std::string_view cmd = call.command;
    if (cmd == "resolve_directory") {
      auto base = base_directory(app, a.at("directory").get<int>());
      if (!base) return fail(call, "unknown path");
      fs::path p = *base;
      if (a.contains("path") && a["path"].is_string()) p /= a["path"].get<std::string>();
      // Normalizing removes "." and ".." parts: "/home/u" with "a/../b" gives "/home/u/b".
      return ok(call, p.lexically_normal().string());
    }
    if (cmd == "basename") {
      std::string name = fs::path(a.at("path").get<std::string>()).filename().string();
      // The ending is cut exactly as given: "note.md" gives "note" for ".md", but "note." for
      // "md".
      if (auto ext = string_member(a, "ext"); ext && name.ends_with(*ext)) name.resize(name.size() - ext->size());
      return ok(call, name);
    }
    // A trailing slash counts as an empty last part: "/a/b" gives "/a", while "/a/b/" gives
    // "/a/b".
    if (cmd == "dirname") return ok(call, fs::path(a.at("path").get<std::string>()).parent_path().string());
    if (cmd == "extname") {
      const std::string ext = fs::path(a.at("path").get<std::string>()).extension().string();
      // Drops the dot and keeps the last extension only: "a.tar.gz" gives "gz". A name without one
      // gives an empty string.
      return ok(call, ext.empty() ? ext : ext.substr(1));
    }
    if (cmd == "is_absolute") return ok(call, fs::path(a.at("path").get<std::string>()).is_absolute());
    if (cmd == "normalize") return ok(call, fs::path(a.at("path").get<std::string>()).lexically_normal().string());
    if (cmd == "join" || cmd == "resolve") {
      // The two commands differ only in their start: resolve begins at the process's working
      // folder, join at an empty path.
      fs::path p = cmd == "resolve" ? fs::current_path() : fs::path();
      // An absolute part replaces what came before it: "a", "/b" and "c" give "/b/c".
      for (const Json& part : a.at("paths")) p /= part.get<std::string>();
      return ok(call, p.lexically_normal().string());
    }
    return false;
  }
};

}  // namespace

// Creates each plug-in once and passes ownership to the caller. The menu entry only replies that
// menus are unsupported, and the tray plug-in comes from its own maker function.
std::vector<std::unique_ptr<Plugin>> make_core_plugins() {
  std::vector<std::unique_ptr<Plugin>> out;
  out.push_back(std::make_unique<PathPlugin>());
  out.push_back(std::make_unique<EventPlugin>());
  out.push_back(std::make_unique<WindowPlugin>());
  out.push_back(std::make_unique<WebviewPlugin>());
  out.push_back(std::make_unique<AppPlugin>());
  out.push_back(std::make_unique<ResourcesPlugin>());
  out.push_back(std::make_unique<ImagePlugin>());
  out.push_back(std::make_unique<UnsupportedPlugin>("menu", "menus are not supported on this platform"));
  out.push_back(make_tray_plugin());
  return out;
}

}  // namespace sundew
