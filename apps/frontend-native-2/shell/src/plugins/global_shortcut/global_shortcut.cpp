/*
 * Registers desktop-wide shortcuts for the page and reports their presses and releases. The
 * register command parses each text, grabs its key on the root window and stores it in shortcuts_.
 * From then on X events arrive in on_xevent, which looks chords up in shortcuts_, uses held_ to
 * drop auto-repeats and emits an event to the page. Unregistering and shutdown release the grabs
 * through the same grab() that made them.
 */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <map>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/json_util.h"
#include "plugins/global_shortcut/accelerator.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

constexpr const char* kEvent = "sundew://global-shortcut";
// Grabs are made with every combination of these, so NumLock and CapsLock do not matter.
constexpr unsigned kIgnored[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};

// OS-wide shortcuts through key grabs on the X11 root window; presses and releases go to the
// page as events.
class GlobalShortcutPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "global-shortcut"; }

  void shutdown(App&) override { ungrab_all(); }

  bool invoke(App& app, CommandCall& call) override {
    // Kept because the event filter is called without an App and needs one to emit.
    app_ = &app;
    const std::string_view cmd = call.command;
    if (cmd == "unregister_all") {
      ungrab_all();
      return reply(call, nullptr);
    }
    // The lookup uses the exact text given at registration: "cmd+esc" is not found as "super+esc",
    // though both parse alike.
    if (cmd == "is_registered") return reply(call, shortcuts_.contains(call.args.at("shortcut").get<std::string>()));
    if (cmd == "register" || cmd == "unregister") {
      std::vector<std::string> list = call.args.at("shortcuts").get<std::vector<std::string>>();
      // Entries are handled in order, and a failure ends the command at once; the entries before
      // it keep their effect.
      for (const std::string& s : list) {
        auto acc = parse_accelerator(s);
        if (!acc) return fail(call, acc.error());
        if (cmd == "register") {
          if (shortcuts_.contains(s)) continue;
          if (auto r = grab(*acc, true); !r) return fail(call, "Failed to register shortcut " + s + ": " + r.error());
          shortcuts_[s] = *acc;
        } else if (auto it = shortcuts_.find(s); it != shortcuts_.end()) {
          (void)grab(it->second, false);
          // Erased whatever the ungrab answered, so the shortcut no longer matches events.
          shortcuts_.erase(it);
        }
      }
      return reply(call, nullptr);
    }
    return false;
  }

 private:
  static Display* display() {
    GdkDisplay* d = gdk_display_get_default();
    return d && GDK_IS_X11_DISPLAY(d) ? GDK_DISPLAY_XDISPLAY(d) : nullptr;
  }

  Result<void> grab(const Accelerator& acc, bool on) {
    Display* dpy = display();
    if (!dpy) return Error{"global shortcuts need an X11 display"};
    // X grabs work on key codes, not symbols; 0 means that no key of the current layout produces
    // the symbol.
    const KeyCode code = XKeysymToKeycode(dpy, acc.keysym);
    if (code == 0) return Error{"the key is not on this keyboard"};
    const ::Window root = DefaultRootWindow(dpy);
    // Done once, with the first grab. The null window makes the filter see the events of all
    // windows, which it needs because the root window is not one of the program's own.
    if (on && !filtering_) {
      gdk_window_add_filter(nullptr, on_xevent, this);
      XkbSetDetectableAutoRepeat(dpy, True, nullptr);
      filtering_ = true;
    }
    GdkDisplay* gdk = gdk_display_get_default();
    // A key already grabbed by another client raises an X error, which would end the program if it
    // were not trapped.
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned extra : kIgnored) {
      if (on) XGrabKey(dpy, code, acc.modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
      else XUngrabKey(dpy, code, acc.modifiers | extra, root);
    }
    // X requests are buffered and their errors arrive later; the sync brings them in before the
    // trap is popped.
    XSync(dpy, False);
    if (gdk_x11_display_error_trap_pop(gdk) != 0 && on) {
      // One refused combination is enough to fail, so all four are released and no shortcut stays
      // grabbed for only some lock states.
      for (unsigned extra : kIgnored) XUngrabKey(dpy, code, acc.modifiers | extra, root);
      return Error{"the shortcut is taken by another program"};
    }
    return {};
  }

  void ungrab_all() {
    for (const auto& [name, acc] : shortcuts_) (void)grab(acc, false);
    shortcuts_.clear();
    // A key still down at this point gives no "Released" event later.
    held_.clear();
  }

  static GdkFilterReturn on_xevent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* plugin = static_cast<GlobalShortcutPlugin*>(self);
    const XEvent* e = static_cast<XEvent*>(xevent);
    if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
    Display* dpy = display();
    // The grabs report to the root window, so events for other windows pass through untouched.
    if (!dpy || e->xkey.window != DefaultRootWindow(dpy) || !plugin->app_) return GDK_FILTER_CONTINUE;
    const unsigned keycode = e->xkey.keycode;
    if (e->type == KeyRelease) {
      // The release is looked up by key code before any chord matching: for Ctrl+U, letting go of
      // Ctrl first still gives "Released" when U comes up.
      if (auto name = plugin->held_.release(keycode, repeat_follows(dpy, e->xkey))) {
        plugin->emit(*name, "Released");
        return GDK_FILTER_REMOVE;
      }
      // Reached when no release is reported, as in the first half of a repeat; a chord of ours is
      // still kept from the rest of the program.
      return plugin->matching(dpy, e->xkey) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
    }
    const std::string* name = plugin->matching(dpy, e->xkey);
    if (!name) return GDK_FILTER_CONTINUE;
    // A held chord repeats its key press; the page hears the first one only.
    if (plugin->held_.press(keycode, *name)) plugin->emit(*name, "Pressed");
    return GDK_FILTER_REMOVE;
  }

  // The registered shortcut a key event is the chord of, if any.
  const std::string* matching(Display* dpy, const XKeyEvent& key) const {
    // Drops the lock and mouse-button bits: Ctrl+U with NumLock on arrives as ControlMask |
    // Mod2Mask and is compared as ControlMask.
    const unsigned mods = key.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    // Group 0, level 0 is the unshifted symbol of the first layout, so Shift+U gives XK_u, as the
    // parser does.
    const unsigned long keysym = XkbKeycodeToKeysym(dpy, KeyCode(key.keycode), 0, 0);
    for (const auto& [name, acc] : shortcuts_) {
      // Points at the map's own key, so it is valid only while the shortcut stays registered.
      if (acc.modifiers == mods && acc.keysym == keysym) return &name;
    }
    return nullptr;
  }

  // Whether a release is the first half of an auto-repeat: the next event presses the same key at the
  // same time (servers without detectable auto-repeat).
  static bool repeat_follows(Display* dpy, const XKeyEvent& release) {
    // XPeekEvent blocks on an empty queue, so this check, which reads what has arrived without
    // waiting, must come first.
    if (XEventsQueued(dpy, QueuedAfterReading) == 0) return false;
    XEvent next;
    // Peeking leaves the press in the queue, to reach the filter as the next event.
    XPeekEvent(dpy, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  void emit(const std::string& shortcut, const char* state) {
    const Json payload{{"shortcut", shortcut}, {"id", 0}, {"state", state}};
    app_->emit(kEvent, dump_json(payload));
  }

  // Both helpers return true, also for an error, since invoke uses false only for a command it
  // does not know.
  static bool reply(CommandCall& call, const Json& value) {
    call.reply(dump_json(value));
    return true;
  }
  static bool fail(CommandCall& call, std::string message) {
    call.reply(Error{std::move(message)});
    return true;
  }

  App* app_ = nullptr;
  bool filtering_ = false;
  std::map<std::string, Accelerator> shortcuts_;
  HeldShortcuts held_;
};

}  // namespace

std::unique_ptr<Plugin> make_global_shortcut_plugin() { return std::make_unique<GlobalShortcutPlugin>(); }

}  // namespace sundew
