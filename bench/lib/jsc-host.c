/* Runs one script in JavaScriptCore, the engine of WebKitGTK, with print() and a timer queue the script
 * keeps: the host calls its __pump() until it says there is nothing left to run. */
#include <jsc/jsc.h>
#include <stdio.h>

static void print_line(const char *line) {
  puts(line);
  fflush(stdout);
}

static void report_exception(JSCContext *context) {
  JSCException *exception = jsc_context_get_exception(context);
  if (!exception) return;
  char *report = jsc_exception_report(exception);
  fprintf(stderr, "uncaught: %s\n", report);
  g_free(report);
  jsc_context_clear_exception(context);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s script.js\n", argv[0]);
    return 2;
  }
  g_autofree gchar *source = NULL;
  gsize length = 0;
  if (!g_file_get_contents(argv[1], &source, &length, NULL)) return 2;
  g_autoptr(JSCContext) context = jsc_context_new();
  g_autoptr(JSCValue) print = jsc_value_new_function(context, "print", G_CALLBACK(print_line), NULL, NULL, G_TYPE_NONE, 1, G_TYPE_STRING);
  jsc_context_set_value(context, "print", print);
  g_autoptr(JSCValue) ran = jsc_context_evaluate_with_source_uri(context, source, (gssize)length, argv[1], 1);
  report_exception(context);
  for (;;) {
    g_autoptr(JSCValue) more = jsc_context_evaluate(context, "__pump()", -1);
    report_exception(context);
    if (!jsc_value_to_boolean(more)) break;
  }
  return 0;
}
