/* The start-up floor: a minimal WebKitGTK program that loads a trivial page from a custom
 * scheme. The page's first script posts performance.timeOrigin + performance.now() (epoch ms);
 * the program prints "first-script <epoch ms>" on standard output and, unless --stay is given,
 * quits. With --stay it keeps running (for memory figures) until terminated. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>floor</title>"
    "<script type=module>"
    "window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + performance.now()));"
    "</script></head><body><p>floor</p></body></html>";

static gboolean stay = FALSE;

static void serve(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GInputStream *body = g_memory_input_stream_new_from_data(kPage, (gssize)strlen(kPage), NULL);
  webkit_uri_scheme_request_finish(request, body, (gint64)strlen(kPage), "text/html");
  g_object_unref(body);
}

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
  (void)manager;
  (void)data;
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("first-script %s\n", text);
  fflush(stdout);
  g_free(text);
  if (!stay) gtk_main_quit();
}

int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--stay") == 0) stay = TRUE;
  }
  /* The same rendering mode the shell chooses (no GL compositing). */
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", serve, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "floor");
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/");
  gtk_main();
  return 0;
}
