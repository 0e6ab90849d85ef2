#include "webview/engine.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/app.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "build_config.h"
#include "context/context.h"
#include "core/gobject_ptr.h"
#include "core/log.h"
#include "webview/scheme_handler.h"

namespace sundew {

namespace {

constexpr const char* kScheme = "app";
/**
 * The share of the data folder's volume the page's local store may fill. WebKit's default is 1 GiB an origin,
 * and the page's origin holds the whole local copy of the user's workspaces: about 8,000 notes of 1 KB filled
 * it (each character of a text is a value of its own), after which every write of the local store failed and
 * the sync layer held in memory all it could not store. The share WebKit gives a browser's origins.
 */
constexpr double kOriginStorageRatio = 0.6;

class GtkWebWindow;

struct EngineState {
  App* app = nullptr;
  WebKitWebContext* context = nullptr;  // owned for the process lifetime
  GtkWebWindow* automation_view_owner = nullptr;
};

// ---- the own-origin scheme -------------------------------------------------------------

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<EngineState*>(data);
  answer_scheme_request(request, *state->app->context().web_files, state->app->context().origin,
                        state->app->context().content_security_policy,
                        state->app->workers());
}

// ---- windows ---------------------------------------------------------------------------

class GtkWebWindow final : public Window {
 public:
  GtkWebWindow(EngineState& engine, const WindowConfig& config) : engine_(engine), label_(config.label) {}

  ~GtkWebWindow() override = default;

  Result<void> build(const WindowConfig& config) {
    App& app = *engine_.app;
    const AppContext& ctx = app.context();
    ucm_ = webkit_user_content_manager_new();
    const char* allow[] = {nullptr, nullptr};
    const std::string own_pages = ctx.origin + "/*";
    allow[0] = own_pages.c_str();
    for (std::string_view script : page_scripts_) {
      const std::string source(script);
      WebKitUserScript* s = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(ucm_, s);
      webkit_user_script_unref(s);
    }
    const std::string world(kBridgeWorld), handler(kBridgeHandler), bridge(ctx.bridge_world_script);
    WebKitUserScript* b =
        webkit_user_script_new_for_world(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow, nullptr);
    webkit_user_content_manager_add_script(ucm_, b);
    webkit_user_script_unref(b);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, handler.c_str(),
                                                                                 world.c_str())) {
      return Error{"cannot register the command bridge"};
    }
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(ucm_, signal.c_str(), G_CALLBACK(on_bridge_message), this);

    const ViewSettings wanted = view_settings_for(app.launch().automation, build::kEnvironment);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, wanted.developer_extras);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, wanted.console_to_stdout);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context, "user-content-manager",
                                         ucm_, "settings", settings, "is-controlled-by-automation",
                                         gboolean(app.launch().automation), nullptr));
    g_object_unref(settings);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
    // Without decorations the window has no frame to grab: presses at its edges resize it.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_edge_press), this);
    g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(view_, "button-release-event", G_CALLBACK(on_drag_release), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_view_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "run-file-chooser", G_CALLBACK(on_run_file_chooser), this);
    // The page starts loading before the window is shown: a view drawn before its web process runs makes
    // this thread wait up to half a second for a first frame, and the page's requests, which are answered
    // on this thread, wait with it. Nothing is answered before the main loop runs, after the window exists.
    webkit_web_view_load_uri(view_, (ctx.origin + config.url).c_str());

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), int(config.width), int(config.height));
    gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
    if (config.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (auto icon = icon_pixbuf(ctx.default_window_icon)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    // "is-active" follows the toplevel focus; focus-in/out events also fire for the short
    // keyboard grabs of OS-wide shortcuts, which are no focus change for the page.
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    gtk_widget_realize(window_);
    // X focus events may arrive on the toplevel's hidden focus window: watch them all.
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) gdk_window_add_filter(nullptr, on_x_focus, this);
    if (config.visible) gtk_widget_show_all(window_);
    else gtk_widget_show(GTK_WIDGET(view_));
    if (config.visible && config.focus) gtk_window_present(GTK_WINDOW(window_));
    return {};
  }

  void set_page_scripts(std::vector<std::string> scripts) {
    owned_scripts_ = std::move(scripts);
    for (auto& s : owned_scripts_) page_scripts_.push_back(s);
  }

  WebKitWebView* view() const { return view_; }

  const std::string& label() const override { return label_; }
  Result<bool> is_visible() override { return bool(gtk_widget_get_visible(window_)); }
  Result<bool> is_focused() override {
    // On X11 ask the server who holds the input focus: an OS-wide key grab makes GTK report the
    // window inactive while the chord is down, although the focus never left it.
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (gw && GDK_IS_X11_WINDOW(gw) && gtk_widget_get_visible(window_)) {
      Display* dpy = GDK_WINDOW_XDISPLAY(gw);
      const ::Window own = GDK_WINDOW_XID(gw);
      ::Window focus = 0;
      int revert = 0;
      XGetInputFocus(dpy, &focus, &revert);
      // The focus may sit on a child of the toplevel; walk up to the root.
      for (int depth = 0; focus > PointerRoot && depth < 64; ++depth) {
        if (focus == own) return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, focus, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) break;
        focus = parent;
      }
      return false;
    }
    return bool(gtk_window_is_active(GTK_WINDOW(window_)));
  }
  Result<bool> is_focused_before_press() override {
    auto focused = is_focused();
    if (!focused || !*focused) return focused;
    return !press_focus_.came_with_press(PressFocus::Clock::now());
  }
  Result<void> show() override {
    gtk_widget_show(window_);
    return {};
  }
  Result<void> hide() override {
    gtk_widget_hide(window_);
    return {};
  }
  Result<void> set_focus() override {
    gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  }
  Result<void> remove_decorations() override {
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    return {};
  }
  Result<void> minimize() override {
    gtk_window_iconify(GTK_WINDOW(window_));
    return {};
  }
  Result<void> maximize() override {
    gtk_window_maximize(GTK_WINDOW(window_));
    return {};
  }
  Result<void> toggle_maximize() override {
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) gtk_window_unmaximize(GTK_WINDOW(window_));
    else gtk_window_maximize(GTK_WINDOW(window_));
    return {};
  }
  Result<bool> is_maximized() override { return bool(gtk_window_is_maximized(GTK_WINDOW(window_))); }
  Result<bool> is_minimized() override { return has_state(GDK_WINDOW_STATE_ICONIFIED); }
  Result<bool> is_fullscreen() override { return has_state(GDK_WINDOW_STATE_FULLSCREEN); }
  Result<bool> is_always_on_top() override { return has_state(GDK_WINDOW_STATE_ABOVE); }
  Result<bool> is_decorated() override { return bool(gtk_window_get_decorated(GTK_WINDOW(window_))); }
  Result<bool> is_resizable() override { return bool(gtk_window_get_resizable(GTK_WINDOW(window_))); }
  Result<bool> is_closable() override { return bool(gtk_window_get_deletable(GTK_WINDOW(window_))); }
  Result<bool> is_enabled() override { return bool(gtk_widget_is_sensitive(window_)); }
  Result<void> set_position(LogicalPoint at) override {
    gtk_window_move(GTK_WINDOW(window_), at.x, at.y);
    return {};
  }
  Result<void> set_size(LogicalSize size) override {
    gtk_window_resize(GTK_WINDOW(window_), size.width, size.height);
    return {};
  }
  Result<WindowGeometry> geometry() override {
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (!gw) return Error{"the window is not realised"};
    WindowGeometry g;
    g.scale = gtk_widget_get_scale_factor(window_);
    gdk_window_get_origin(gw, &g.inner.x, &g.inner.y);
    g.inner.width = gdk_window_get_width(gw);
    g.inner.height = gdk_window_get_height(gw);
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    g.outer = {frame.x, frame.y, frame.width, frame.height};
    return g;
  }
  // A state the window manager reports for the window; a window never shown has none of them.
  bool has_state(GdkWindowState state) const {
    GdkWindow* gw = gtk_widget_get_window(window_);
    return gw && (gdk_window_get_state(gw) & state) != 0;
  }
  // A drag asked for by the page starts only once the pressed pointer moves past the drag threshold: a
  // window-manager drag begun at the press itself would take the pointer, and a double press on the strip
  // (which maximises) would never reach the page.
  Result<void> start_dragging() override {
    if (!press_) return {};
    drag_pending_ = true;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return Error{"no pointer device"};
    // The command arrives after the press; the pointer may have moved on already.
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    maybe_begin_drag(x, y, gtk_get_current_event_time());
    return {};
  }
  void maybe_begin_drag(double x_root, double y_root, guint32 time) {
    if (!drag_pending_ || !press_) return;
    if (!gtk_drag_check_threshold(GTK_WIDGET(view_), int(press_->x), int(press_->y), int(x_root), int(y_root))) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, int(press_->x), int(press_->y), time);
    forget_press();
  }
  void forget_press() {
    press_.reset();
    drag_pending_ = false;
  }
  Result<void> center() override {
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    return {};
  }
  Result<void> close() override {
    // A close request from the page goes through the window-event listener like any other.
    WindowEvent event{WindowEventKind::CloseRequested};
    dispatch_event(event);
    if (!event.close_prevented) gtk_widget_hide(window_);
    return {};
  }
  Result<void> toggle_devtools() override {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    if (!webkit_settings_get_enable_developer_extras(settings)) return Error{"developer tools are off in this build"};
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector)) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    return {};
  }
  std::string title() const override {
    const char* t = gtk_window_get_title(GTK_WINDOW(window_));
    return t ? t : "";
  }
  std::string current_uri() const override {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri ? uri : "";
  }
  void deliver_event(std::string_view event, std::string_view payload_json) override {
    if (!view_ || !is_own_origin(current_uri(), engine_.app->context().origin)) return;
    std::string script = "window.__sundewDeliver && window.__sundewDeliver(";
    script += json_string(event);
    script += ",";
    script += payload_json.empty() ? "null" : payload_json;
    script += ");";
    const std::string world(kBridgeWorld);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), gssize(script.size()), world.c_str(), nullptr,
                                        nullptr, nullptr, nullptr);
  }

 private:
  static std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c < 0x20 || c == 0x7F) {
        char buf[8];
        g_snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += ch;
      }
    }
    // U+2028/U+2029 are valid in JSON but end a line in older script parsers.
    std::string safe;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out.compare(i, 3, "\xE2\x80\xA8") == 0) safe += "\\u2028", i += 2;
      else if (out.compare(i, 3, "\xE2\x80\xA9") == 0) safe += "\\u2029", i += 2;
      else safe += out[i];
    }
    return safe + "\"";
  }

  static GObjectPtr<GdkPixbuf> icon_pixbuf(const Icon& icon) {
    if (icon.rgba.empty()) return nullptr;
    return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                          int(icon.width), int(icon.height), int(icon.width * 4),
                                                          nullptr, nullptr));
  }

  void dispatch_event(WindowEvent& event) {
    App& app = *engine_.app;
    if (app.hooks().window_event) app.hooks().window_event(app, *this, event);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    WindowEvent event{WindowEventKind::CloseRequested};
    w->dispatch_event(event);
    return event.close_prevented;
  }
  static gboolean on_drag_motion(GtkWidget*, GdkEventMotion* e, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (e->state & GDK_BUTTON1_MASK) w->maybe_begin_drag(e->x_root, e->y_root, e->time);
    else w->forget_press();
    return FALSE;
  }
  static gboolean on_drag_release(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (e->button == 1) w->forget_press();
    return FALSE;
  }
  static gboolean on_edge_press(GtkWidget* widget, GdkEventButton* e, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (e->type == GDK_BUTTON_PRESS) w->press_focus_.pressed(PressFocus::Clock::now());
    if (e->button == 1) {
      // Where a drag the page may ask for would start from.
      w->forget_press();
      w->press_ = Point{e->x_root, e->y_root};
    }
    if (e->type != GDK_BUTTON_PRESS || e->button != 1 || gtk_window_is_maximized(GTK_WINDOW(w->window_))) return FALSE;
    const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    const auto edge = resize_edge(e->x, e->y, width, height);
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(GTK_WINDOW(w->window_), *edge, int(e->button), int(e->x_root), int(e->y_root), e->time);
    return TRUE;
  }

  // The resize edge under a point of the view, if it is within the grip band.
  static std::optional<GdkWindowEdge> resize_edge(double x, double y, int width, int height) {
    constexpr double kGrip = 5;
    const bool left = x < kGrip, right = x >= width - kGrip, top = y < kGrip, bottom = y >= height - kGrip;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
  }

  // Notes whether the latest X focus change came from a keyboard grab (an OS-wide shortcut).
  static GdkFilterReturn on_x_focus(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const auto* e = static_cast<XEvent*>(xevent);
    // Keys, the OS-wide shortcut's among them, are input after which a press no longer decides.
    if (e->type == KeyPress) static_cast<GtkWebWindow*>(self)->press_focus_.other_input();
    if (e->type == FocusIn || e->type == FocusOut) {
      static_cast<GtkWebWindow*>(self)->grab_focus_change_ =
          e->xfocus.mode == NotifyGrab || e->xfocus.mode == NotifyUngrab;
    }
    return GDK_FILTER_CONTINUE;
  }

  static void on_active_changed(GObject*, GParamSpec*, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (w->grab_focus_change_) return;  // the window keeps its focus across a shortcut's grab
    const bool active = gtk_window_is_active(GTK_WINDOW(w->window_));
    w->press_focus_.focus_changed(active, PressFocus::Clock::now());
    WindowEvent event{active ? WindowEventKind::Focused : WindowEventKind::Blurred};
    w->dispatch_event(event);
    w->deliver_event(active ? "sundew://focus" : "sundew://blur", "null");
  }
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (e->width != w->last_width_ || e->height != w->last_height_) {
      w->last_width_ = e->width;
      w->last_height_ = e->height;
      w->deliver_event("sundew://resize", "{\"width\":" + std::to_string(e->width) +
                                              ",\"height\":" + std::to_string(e->height) + "}");
    }
    return FALSE;
  }
  static void on_view_close(WebKitWebView*, gpointer self) {
    // Only automation closes the web view itself (WebDriver's quit): end the process.
    auto* w = static_cast<GtkWebWindow*>(self);
    if (w->engine_.app->launch().automation) w->engine_.app->exit(0);
  }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer self) {
    // A committed load of the view has replaced its page: what the old page made goes with it. (A load
    // that only started may still be refused, and the old page would stay.)
    if (load == WEBKIT_LOAD_COMMITTED) {
      auto* w = static_cast<GtkWebWindow*>(self);
      w->engine_.app->page_unloaded(*w);
    }
  }
  // The window shows the application and nothing else: a load of another origin into the top frame (a
  // dropped file, a link without a new-window target, a script's assignment to location) is refused, and
  // the application stays as it was. Links to other origins go to the system's opener (link interception).
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    auto* w = static_cast<GtkWebWindow*>(self);
    if (uri && is_own_origin(uri, w->engine_.app->context().origin)) return FALSE;
    log_info(std::string("refused to leave the application for ") + (uri ? uri : "(no address)"));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // A file input asks for files (the editor's Control+O opens one from script): the desktop's file
  // chooser, over the window. (A view driven by WebDriver never gets here: WebKit answers it itself.)
  static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        multiple ? "Open Files" : "Open File", GTK_WINDOW(w->window_), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    }
    g_object_ref(request);
    g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    return TRUE;
  }
  static void on_file_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* request = static_cast<WebKitFileChooserRequest*>(data);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      for (GSList* f = files; f; f = f->next) {
        paths.emplace_back(static_cast<char*>(f->data));
        g_free(f->data);
      }
      g_slist_free(files);
    }
    answer_file_chooser(request, paths);
    g_object_unref(request);
    g_object_unref(dialog);
  }
  static void answer_file_chooser(WebKitFileChooserRequest* request, const std::vector<std::string>& paths) {
    if (paths.empty()) {
      log_info("file chooser: cancelled");
      webkit_file_chooser_request_cancel(request);
      return;
    }
    std::vector<const char*> list;
    const size_t count = webkit_file_chooser_request_get_select_multiple(request) ? paths.size() : 1;
    log_info("file chooser: " + std::to_string(count) + (count == 1 ? " file" : " files") + " chosen");
    for (size_t i = 0; i < count; ++i) list.push_back(paths[i].c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, list.data());
  }
  static GtkWidget* on_view_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // the application has one window; pages open no others
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
    auto* w = static_cast<GtkWebWindow*>(self);
    webkit_script_message_reply_ref(reply);
    // The reply object may be answered later from a worker; the first answer wins.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The answer is made in the context the message came from: a context of our own would be a
    // separate engine instance, whose teardown under a live value corrupts the page's heap.
    JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    Reply respond = [reply, answered, js](Result<std::string> result) {
      if (answered->exchange(true)) return;
      std::string text = reply_text(result);
      run_on_main([reply, js, text = std::move(text)] {
        {
          GObjectPtr<JSCValue> v(jsc_value_new_string(js, text.c_str()));
          webkit_script_message_reply_return_value(reply, v.get());
        }
        g_object_unref(js);
        webkit_script_message_reply_unref(reply);
      });
    };
    if (!jsc_value_is_string(value)) {
      respond(Error{"invalid command message"});
      return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    dispatch_message(app_router(*w->engine_.app), *w, text.get(), respond);
    return TRUE;
  }

  EngineState& engine_;
  std::string label_;
  std::vector<std::string> owned_scripts_;
  std::vector<std::string_view> page_scripts_;
  WebKitUserContentManager* ucm_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  int last_width_ = 0, last_height_ = 0;
  bool grab_focus_change_ = false;
  PressFocus press_focus_;
  struct Point {
    double x, y;
  };
  std::optional<Point> press_;  // the primary button's last press, in root coordinates, while it is held
  bool drag_pending_ = false;
};

}  // namespace

ViewSettings view_settings_for(bool automation, std::string_view environment) {
  return {.developer_extras = environment == "dev", .console_to_stdout = automation};
}

namespace {

// ---- automation -----------------------------------------------------------------------

GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* state = static_cast<EngineState*>(data);
  Window* main = state->app->find_window("main");
  log_debug(main ? "automation: create-web-view answered with the main view" : "automation: no main view yet");
  if (!main) return nullptr;
  return GTK_WIDGET(static_cast<GtkWebWindow*>(main)->view());
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<EngineState*>(data);
  log_debug("automation: session started");
  const PackageInfo& pkg = state->app->context().package;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, pkg.crate_name.c_str());
  webkit_application_info_set_version(info, guint64(pkg.version.major), guint64(pkg.version.minor),
                                      guint64(pkg.version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), state);
}

class GtkEngine final : public Engine {
 public:
  explicit GtkEngine(std::unique_ptr<EngineState> state) : state_(std::move(state)) {}
  Result<std::unique_ptr<Window>> create_window(const WindowConfig& config) override {
    auto window = std::make_unique<GtkWebWindow>(*state_, config);
    window->set_page_scripts(page_scripts(*state_->app));
    if (auto r = window->build(config); !r) return Error{r.error()};
    return std::unique_ptr<Window>(std::move(window));
  }

 private:
  static std::vector<std::string> page_scripts(App& app) {
    std::vector<std::string> out;
    // First, so that the console reads objects for every script after it.
    if (app.launch().automation) out.emplace_back(app.context().console_detail_script);
    for (std::string_view s : app.context().page_scripts) out.emplace_back(s);
    for (std::string& s : app.plugin_page_scripts()) out.push_back(std::move(s));
    return out;
  }
  std::unique_ptr<EngineState> state_;
};

}  // namespace

Result<std::unique_ptr<Engine>> create_engine(App& app) {
  // Software GL under a virtual display costs much memory; compositing is off unless asked for.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open display"};
  auto state = std::make_unique<EngineState>();
  state->app = &app;

  const std::filesystem::path data = app.data_dir() / "webview";
  const std::filesystem::path cache = app.cache_dir();
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (ec) return Error{"cannot create " + data.string() + ": " + ec.message()};
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", (cache / "webview").c_str(),
      "origin-storage-ratio", kOriginStorageRatio, nullptr);
  state->context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(state->context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(state->context, kScheme, on_scheme_request, state.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(state->context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  if (app.launch().automation) {
    webkit_web_context_set_automation_allowed(state->context, TRUE);
    g_signal_connect(state->context, "automation-started", G_CALLBACK(on_automation_started), state.get());
  }
  return std::unique_ptr<Engine>(new GtkEngine(std::move(state)));
}

}  // namespace sundew
