/* The floor of this stack: a minimal WebKitGTK program of our own.
 *
 * Start-up (no arguments): loads a trivial page from a custom scheme. The page's first script posts
 * performance.timeOrigin + performance.now() (epoch ms); the program prints "first-script <epoch ms>"
 * on standard output and, unless --stay is given, quits. With --stay it keeps running (for memory
 * figures) until terminated.
 *
 * File serving (--files DIR): serves the files of DIR from its own scheme in the plainest way the
 * API offers (each file read once, then the whole of it in a memory stream with its length and
 * type) and opens a blank page of that scheme (floor://localhost/.floor). Like the shell, "/" and
 * every address without a file answer index.html. With --script FILE it runs FILE in that page as
 * the body of an async function, prints "files <the result as JSON>" and quits; with --automation it
 * waits for WebKitWebDriver to drive the page instead (as the shell's benchmark runs do), reporting
 * the automation application name given by --name (default "floor"). Options that change how the
 * scheme is set up or answered, each a candidate for the shell to copy:
 *   --cors           register the scheme as CORS-enabled (as the shell does)
 *   --cache=MODEL    the web context's cache model: viewer (as the shell), browser (the default) or
 *                    document-browser
 *   --response       answer through a response object with status, headers and length
 *   --file-stream    hand WebKit a stream over the file on disk instead of the bytes in memory
 * and two that change the page's conditions: --busy (the page spins a box without pause) and
 * --developer-extras (as the shell's development builds). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>floor</title>"
    "<script type=module>"
    "window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + performance.now()));"
    "</script></head><body><p>floor</p></body></html>";

static const char kBlankPage[] = "<!doctype html><html><head><meta charset=utf-8><title>floor</title></head><body></body></html>";
static const char kBusyPage[] = "<!doctype html><html><head><meta charset=utf-8><title>floor</title><style>"
  "@keyframes spin{to{transform:rotate(360deg)}}div{width:200px;height:200px;background:linear-gradient(red,blue);animation:spin 1s linear infinite}"
  "</style></head><body><div></div></body></html>";
static gboolean busy = FALSE;
static const char kBlankPath[] = "/.floor";

static gboolean stay = FALSE;
static const char *files_dir = NULL;
static gboolean with_response = FALSE;
static gboolean file_stream = FALSE;
static int exit_code = 0;
/* Path -> GBytes of the file, read on first request and kept. */
static GHashTable *kept = NULL;

static void serve_page(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GInputStream *body = g_memory_input_stream_new_from_data(kPage, (gssize)strlen(kPage), NULL);
  webkit_uri_scheme_request_finish(request, body, (gint64)strlen(kPage), "text/html");
  g_object_unref(body);
}

static const char *type_of(const char *path) {
  static const char *const table[][2] = {
      {".html", "text/html"},        {".js", "text/javascript"},  {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".ico", "image/x-icon"},    {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".wasm", "application/wasm"},
  };
  const char *dot = strrchr(path, '.');
  if (dot && !strchr(dot, '/')) {
    for (size_t i = 0; i < G_N_ELEMENTS(table); i++) {
      if (strcmp(dot, table[i][0]) == 0) return table[i][1];
    }
  }
  return "application/octet-stream";
}

/* The file under files_dir that answers `path`: the file itself, or index.html when the path names
 * no regular file or tries to climb out of the folder. */
static char *file_for(const char *path) {
  if (strcmp(path, "/") != 0 && !strstr(path, "..")) {
    char *file = g_build_filename(files_dir, path, NULL);
    if (g_file_test(file, G_FILE_TEST_IS_REGULAR)) return file;
    g_free(file);
  }
  return g_build_filename(files_dir, "index.html", NULL);
}

static void answer(WebKitURISchemeRequest *request, GInputStream *body, gint64 length, const char *type) {
  if (!with_response) {
    webkit_uri_scheme_request_finish(request, body, length, type);
    return;
  }
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_status(response, 200, NULL);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type);
  soup_message_headers_set_content_length(headers, length);
  webkit_uri_scheme_response_set_http_headers(response, headers); /* takes the headers */
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

static void serve_files(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  const char *path = webkit_uri_scheme_request_get_path(request);
  if (strcmp(path, kBlankPath) == 0) {
    const char *page = busy ? kBusyPage : kBlankPage;
    GInputStream *body = g_memory_input_stream_new_from_data(page, (gssize)strlen(page), NULL);
    answer(request, body, (gint64)strlen(page), "text/html");
    g_object_unref(body);
    return;
  }
  char *file = file_for(path);
  const char *type = type_of(file);
  GError *error = NULL;
  if (file_stream) {
    GFile *handle = g_file_new_for_path(file);
    GFileInfo *info = g_file_query_info(handle, G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, NULL, &error);
    GFileInputStream *body = info ? g_file_read(handle, NULL, &error) : NULL;
    if (body) {
      answer(request, G_INPUT_STREAM(body), (gint64)g_file_info_get_size(info), type);
      g_object_unref(body);
    } else {
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
    }
    if (info) g_object_unref(info);
    g_object_unref(handle);
    g_free(file);
    return;
  }
  GBytes *bytes = g_hash_table_lookup(kept, file);
  if (!bytes) {
    char *contents = NULL;
    gsize size = 0;
    if (!g_file_get_contents(file, &contents, &size, &error)) {
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      g_free(file);
      return;
    }
    bytes = g_bytes_new_take(contents, size);
    g_hash_table_insert(kept, g_strdup(file), bytes);
  }
  GInputStream *body = g_memory_input_stream_new_from_bytes(bytes);
  answer(request, body, (gint64)g_bytes_get_size(bytes), type);
  g_object_unref(body);
  g_free(file);
}

static GtkWidget *the_view = NULL;
static const char *automation_name = "floor";

static GtkWidget *on_automation_create_view(WebKitAutomationSession *session, gpointer data) {
  (void)session;
  (void)data;
  return the_view;
}

static void on_automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data) {
  (void)context;
  (void)data;
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, automation_name);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), NULL);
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

static void on_script_done(GObject *view, GAsyncResult *result, gpointer data) {
  (void)data;
  GError *error = NULL;
  JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    char *json = jsc_value_to_json(value, 0);
    printf("files %s\n", json ? json : "null");
    g_free(json);
    g_object_unref(value);
  } else {
    fprintf(stderr, "floor: the script failed: %s\n", error->message);
    g_error_free(error);
    exit_code = 1;
  }
  fflush(stdout);
  gtk_main_quit();
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer script) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, on_load_changed, script);
  webkit_web_view_call_async_javascript_function(view, script, -1, NULL, NULL, NULL, NULL, on_script_done, NULL);
}

int main(int argc, char **argv) {
  const char *script_file = NULL;
  gboolean cors = FALSE, extras = FALSE, automation = FALSE;
  const char *cache = NULL;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--stay") == 0) stay = TRUE;
    else if (strcmp(argv[i], "--files") == 0 && i + 1 < argc) files_dir = argv[++i];
    else if (strcmp(argv[i], "--script") == 0 && i + 1 < argc) script_file = argv[++i];
    else if (strcmp(argv[i], "--cors") == 0) cors = TRUE;
    else if (strncmp(argv[i], "--cache=", 8) == 0) cache = argv[i] + 8;
    else if (strcmp(argv[i], "--response") == 0) with_response = TRUE;
    else if (strcmp(argv[i], "--file-stream") == 0) file_stream = TRUE;
    else if (strcmp(argv[i], "--busy") == 0) busy = TRUE;
    else if (strcmp(argv[i], "--automation") == 0) automation = TRUE;
    else if (strcmp(argv[i], "--name") == 0 && i + 1 < argc) automation_name = argv[++i];
    else if (strcmp(argv[i], "--developer-extras") == 0) extras = TRUE;
    else {
      fprintf(stderr, "floor: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (files_dir && !script_file == !automation) {
    fprintf(stderr, "floor: --files needs one of --script and --automation\n");
    return 2;
  }
  char *script = NULL;
  if (script_file && !g_file_get_contents(script_file, &script, NULL, NULL)) {
    fprintf(stderr, "floor: cannot read %s\n", script_file);
    return 2;
  }
  /* The same rendering mode the shell chooses (no GL compositing). */
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_get_default();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
  }
  if (cache) {
    WebKitCacheModel model = WEBKIT_CACHE_MODEL_WEB_BROWSER;
    if (strcmp(cache, "viewer") == 0) model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
    else if (strcmp(cache, "document-browser") == 0) model = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
    webkit_web_context_set_cache_model(context, model);
  }
  kept = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, (GDestroyNotify)g_bytes_unref);
  webkit_web_context_register_uri_scheme(context, "floor", files_dir ? serve_files : serve_page, NULL, NULL);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  if (cors) webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                            "is-controlled-by-automation", automation, NULL));
  the_view = view;
  if (extras) webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (script) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), script);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), files_dir ? "floor://localhost/.floor" : "floor://localhost/");
  /* Shown after the load starts: a view drawn before its web process runs makes this thread wait up to
   * half a second for a first frame, and the scheme's answers (given on this thread) wait with it. */
  gtk_widget_show_all(window);
  gtk_main();
  g_free(script);
  return exit_code;
}
