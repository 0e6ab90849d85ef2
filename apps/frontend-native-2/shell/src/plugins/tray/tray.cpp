/*
 * Shows tray icons by exporting a StatusNotifierItem object on the session bus and announcing it
 * to the desktop's watcher. The "new" command builds a TrayIcon, registers the object, claims a
 * bus name, tells the watcher, and keeps the icon once all of that has worked. From then on the
 * bus reads the icon through get_property and reports clicks through call_method, which sends them
 * to the page as events. Both callbacks get a raw pointer to the TrayIcon, so release must run
 * before an icon is destroyed.
 */
#include <gio/gio.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/gobject_ptr.h"
#include "core/json_util.h"
#include "core/log.h"
#include "plugins/core/resources.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

constexpr const char* kEvent = "sundew://tray";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
  </interface>
</node>)xml";

// One tray icon: a StatusNotifierItem on the session bus.
struct TrayIcon {
  // Borrowed; call_method emits its click events through it.
  App* app = nullptr;
  std::string id;
  std::string window;  // the label of the window whose page made it
  std::string tooltip;
  std::string argb;  // the icon in the item's pixel order (ARGB, network byte order)
  int width = 0, height = 0;
  // A reference owned by this icon from the moment it is stored here; release drops it.
  GDBusConnection* bus = nullptr;
  // Zero here and in name_id means not held, which lets release work on an icon that was only
  // partly set up.
  guint registration = 0;
  guint name_id = 0;
};

// Builds the icon as an array of (width, height, bytes). Without an image the array is empty but
// still has the declared type. The pixel data is copied into the variant, so t.argb need not
// outlive the call.
GVariant* pixmaps(const TrayIcon& t) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (!t.argb.empty()) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, t.argb.data(), t.argb.size(), 1);
    // The @ in the format takes the ready-made variant as it is, and the builder takes over its
    // floating reference.
    g_variant_builder_add(&list, "(ii@ay)", t.width, t.height, bytes);
  }
  return g_variant_builder_end(&list);
}

// Answers the bus's property reads from the icon's current fields. Each value must have the type
// that kIntrospection declares for it, and the new floating variants pass to GDBus, so nothing is
// freed here.
GVariant* get_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer data) {
  const auto* t = static_cast<TrayIcon*>(data);
  const std::string_view n = name;
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(t->id.c_str());
  if (n == "Title") return g_variant_new_string("");  // the icon has no title
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // The property is declared as an object path, which cannot be an empty string, so a placeholder
  // path stands for having no menu.
  if (n == "Menu") return g_variant_new_object_path("/NO_DBUSMENU");
  if (n == "IconName") return g_variant_new_string("");
  if (n == "IconPixmap") return pixmaps(*t);
  if (n == "ToolTip") {
    // g_variant_new consumes this builder for the a(iiay) part, so it needs no end or clear call.
    // The tooltip text goes in the title place, with the icon name, picture and description left
    // empty.
    GVariantBuilder empty;
    g_variant_builder_init(&empty, G_VARIANT_TYPE("a(iiay)"));
    return g_variant_new("(sa(iiay)ss)", "", &empty, t->tooltip.c_str(), "");
  }
  return nullptr;
}

void call_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto* t = static_cast<TrayIcon*>(data);
  const std::string_view m = method;
  // Scroll falls through to nullptr. That also keeps it away from the "(ii)" read below, since its
  // arguments are an integer and a string.
  const char* button = m == "Activate" ? "Left" : m == "SecondaryActivate" ? "Middle" : m == "ContextMenu" ? "Right" : nullptr;
  if (button) {
    gint32 x = 0, y = 0;
    g_variant_get(params, "(ii)", &x, &y);
    // The call carries a point and no icon bounds, so rect is an empty area at the click: for
    // x=100, y=20 it has position 100,20 and size 0 by 0.
    const Json event{{"type", "Click"},
                     {"id", t->id},
                     {"button", button},
                     {"buttonState", "Down"},
                     {"position", {{"x", x}, {"y", y}}},
                     {"rect", {{"position", {{"x", x}, {"y", y}}}, {"size", {{"width", 0}, {"height", 0}}}}}};
    t->app->emit(kEvent, dump_json(event));
  }
  // Scroll is answered too, so its caller isn't left waiting. The call also takes over the
  // invocation, which must not be used afterwards.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// There is no setter because the interface declares its properties read-only.
const GDBusInterfaceVTable kVTable = {call_method, get_property, nullptr, {}};

// Asks the bus daemon whether anyone owns the watcher's name. The call blocks for up to 2000 ms,
// and an error or a timeout counts as no watcher.
bool watcher_present(GDBusConnection* bus) {
  GError* raw = nullptr;
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "NameHasOwner", g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"),
                                            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw);
  GErrorPtr error(raw);
  if (!r) return false;
  gboolean has = FALSE;
  g_variant_get(r, "(b)", &has);
  g_variant_unref(r);
  return has;
}

// Tray icons through the StatusNotifierItem protocol; clicks go to the page as events.
class TrayPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "tray"; }

  bool invoke(App& app, CommandCall& call) override {
    if (call.command == "new") return create(app, call);
    if (call.command == "remove_by_id") {
      const std::string id = call.args.at("id").get<std::string>();
      // Each match is released inside the predicate, before erase_if destroys it, because GDBus
      // still holds its address until then. An unknown id removes nothing and is answered with
      // null as well.
      std::erase_if(icons_, [&](const std::unique_ptr<TrayIcon>& t) {
        if (t->id != id) return false;
        release(*t);
        return true;
      });
      call.reply(std::string("null"));
      return true;
    }
    if (call.command == "get_by_id") {
      const std::string id = call.args.at("id").get<std::string>();
      for (auto& t : icons_) {
        if (t->id == id) {
          call.reply(dump_json(id));
          return true;
        }
      }
      call.reply(std::string("null"));
      return true;
    }
    call.reply(Error{"tray command " + std::string(call.command) + " is not supported on this platform"});
    return true;
  }

  // The page made its icons at one object path: a reloaded page makes them afresh, and the old ones
  // would keep the path (and a place in the tray) with nobody behind their clicks.
  void page_unloaded(App&, Window& window) override {
    // Icons are matched by the label copied when they were made, so those of other windows stay.
    std::erase_if(icons_, [&](const std::unique_ptr<TrayIcon>& t) {
      if (t->window != window.label()) return false;
      release(*t);
      return true;
    });
  }

  void shutdown(App&) override {
    // Releasing comes before clear for the same reason as in remove_by_id: destroying a TrayIcon
    // does not unregister it.
    for (auto& t : icons_) release(*t);
    icons_.clear();
  }

 private:
  bool create(App& app, CommandCall& call) {
    const Json options = call.args.value("options", Json::object());
    GError* raw = nullptr;
    // This returns a new reference to the process's shared session connection, so each icon can
    // drop its own without closing the bus for the others.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    GErrorPtr error(raw);
    if (!bus || !watcher_present(bus)) {
      // No TrayIcon owns the reference yet, so it is dropped by hand; after t->bus is set, the
      // failure paths leave that to release.
      if (bus) g_object_unref(bus);
      call.reply(Error{"no system tray is available (no StatusNotifierWatcher on the session bus)"});
      return true;
    }
    auto t = std::make_unique<TrayIcon>();
    t->app = &app;
    t->bus = bus;
    if (call.window) t->window = call.window->label();
    // A missing or non-string id gets a generated one such as "tray-1".
    t->id = options.contains("id") && options["id"].is_string() ? options["id"].get<std::string>()
                                                                 : "tray-" + std::to_string(++counter_);
    t->tooltip = options.value("tooltip", std::string());
    if (options.contains("icon") && options["icon"].is_number_unsigned()) {
      if (auto image = find_image(options["icon"].get<uint64_t>())) {
        t->width = int(image->width);
        t->height = int(image->height);
        t->argb.resize(image->rgba.size());
        // Moves alpha from the last byte of each pixel to the first: 10, 20, 30, 255 becomes 255,
        // 10, 20, 30. The bound i + 3 keeps the loop from reading past the end if the data stops
        // inside a pixel.
        for (size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
          t->argb[i] = image->rgba[i + 3];
          t->argb[i + 1] = image->rgba[i];
          t->argb[i + 2] = image->rgba[i + 1];
          t->argb[i + 3] = image->rgba[i + 2];
        }
      }
    }
    // Parsed on the first icon and kept for the life of the process, so later icons share the same
    // interface description.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // The object is exported before the watcher hears of it, so property reads that follow the
    // announcement find a handler. An icon still registered at this path on the shared connection
    // must be released before another can register.
    t->registration = g_dbus_connection_register_object(bus, kItemPath, node->interfaces[0], &kVTable, t.get(), nullptr,
                                                        &raw);
    if (!t->registration) {
      GErrorPtr e(raw);
      release(*t);
      call.reply(Error{std::string("cannot create the tray icon: ") + (e ? e->message : "unknown error")});
      return true;
    }
    // The process id and the counter make the name unique. The counter also serves generated ids,
    // so in process 500 a first icon without an id is "tray-1" and its service ends in "-500-2".
    const std::string service =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter_);
    t->name_id = g_bus_own_name_on_connection(bus, service.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                              nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(bus, kWatcher, "/StatusNotifierWatcher", kWatcher,
                                              "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()),
                                              nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw);
    if (!r) {
      GErrorPtr e(raw);
      // Undoes both the exported object and the name request, since GDBus would otherwise keep a
      // pointer to an icon that is freed on return.
      release(*t);
      call.reply(Error{std::string("the system tray refused the icon: ") + (e ? e->message : "unknown error")});
      return true;
    }
    g_variant_unref(r);
    // Built before the move on the next line, after which t is empty.
    const Json answer = Json::array({0, t->id});
    icons_.push_back(std::move(t));
    call.reply(dump_json(answer));
    return true;
  }

  // Gives back whatever the icon holds, with the connection last because the object is
  // unregistered through it. Clearing the fields makes a second call do nothing.
  static void release(TrayIcon& t) {
    if (t.registration) g_dbus_connection_unregister_object(t.bus, t.registration);
    if (t.name_id) g_bus_unown_name(t.name_id);
    if (t.bus) g_object_unref(t.bus);
    t.registration = t.name_id = 0;
    t.bus = nullptr;
  }

  // Held by pointer so that a TrayIcon keeps its address when the vector grows; GDBus was given
  // that address.
  std::vector<std::unique_ptr<TrayIcon>> icons_;
  int counter_ = 0;
};

}  // namespace

std::unique_ptr<Plugin> make_tray_plugin() { return std::make_unique<TrayPlugin>(); }

}  // namespace sundew
