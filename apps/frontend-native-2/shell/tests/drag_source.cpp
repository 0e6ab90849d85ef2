// A stand-in for a file manager in end-to-end tests: a small window that offers the files named on its
// command line as a text/uri-list drag (X11 drag and drop), as a file manager does when a person drags files
// out of it. The pointer, moved with xdotool, starts the drag on the window and drops it wherever it is let
// go. What happens is written to standard output, one line per event:
//   ready                      the window is shown (its title is the first argument)
//   begin                      the drag started
//   data <uri-list>            a drop target asked for the files
//   end <dropped|failed:why>   the drag ended
// Usage: drag_source <window title> <x> <y> <file>...
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_uris;
bool g_failed = false;
std::string g_failure;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void on_begin(GtkWidget*, GdkDragContext*, gpointer) { say("begin"); }

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> list;
  std::string joined;
  for (auto& uri : g_uris) {
    list.push_back(uri.data());
    joined += uri + " ";
  }
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
  if (!joined.empty()) joined.pop_back();
  say("data " + joined);
}

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  g_failed = true;
  switch (result) {
    case GTK_DRAG_RESULT_NO_TARGET: g_failure = "no-target"; break;
    case GTK_DRAG_RESULT_USER_CANCELLED: g_failure = "cancelled"; break;
    case GTK_DRAG_RESULT_TIMEOUT_EXPIRED: g_failure = "timeout"; break;
    case GTK_DRAG_RESULT_GRAB_BROKEN: g_failure = "grab-broken"; break;
    default: g_failure = "error"; break;
  }
  return TRUE;  // no animation of the icon flying back
}

void on_end(GtkWidget*, GdkDragContext*, gpointer) {
  say(g_failed ? "end failed:" + g_failure : "end dropped");
  g_failed = false;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 5) {
    std::fputs("usage: drag_source <window title> <x> <y> <file>...\n", stderr);
    return 2;
  }
  for (int i = 4; i < argc; ++i) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(argv[i], nullptr, &error);
    if (!uri) {
      std::fprintf(stderr, "drag_source: %s: %s\n", argv[i], error->message);
      g_error_free(error);
      return 2;
    }
    g_uris.emplace_back(uri);
    g_free(uri);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argv[1]);
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 100);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // The whole window is the thing being dragged.
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(box, "drag-begin", G_CALLBACK(on_begin), nullptr);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), nullptr);

  gtk_widget_show_all(window);
  say("ready");
  gtk_main();
  return 0;
}
