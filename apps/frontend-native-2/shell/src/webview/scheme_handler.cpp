#include "webview/scheme_handler.h"

#include "core/gobject_ptr.h"
#include "webview/asset_protocol.h"
#include "webview/bytes_stream.h"

namespace sundew {

namespace {

// Files up to this size are decoded where the request arrives: quicker than two thread hops.
constexpr uint64_t kDecodeInPlace = 128 * 1024;

void release_shared_bytes(gpointer data) { delete static_cast<SharedBytes*>(data); }

void finish_asset(WebKitURISchemeRequest* request, const AssetResponse& response) {
  const std::span<const uint8_t> body = response.bytes();
  // The web view reads the table's own copy of the file; the reference keeps it alive meanwhile.
  GBytes* bytes = g_bytes_new_with_free_func(body.data(), body.size(), release_shared_bytes,
                                             new SharedBytes(response.body));
  GObjectPtr<GInputStream> stream(bytes_stream_new(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), gint64(body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), guint(response.status), nullptr);
  const std::string_view type = response.header("Content-Type");
  if (!type.empty()) webkit_uri_scheme_response_set_content_type(answer.get(), std::string(type).c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), answer_headers(response));  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace

SoupMessageHeaders* answer_headers(const AssetResponse& response) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The length as a header too, as an HTTP answer carries it: page code that wants a response's
  // size reads it there instead of reading the body a second time (the crash reporter's session
  // replay clones and reads every same-origin fetch answer that has no length).
  soup_message_headers_set_content_length(headers, goffset(response.bytes().size()));
  return headers;
}

void answer_scheme_request(WebKitURISchemeRequest* request, const EmbeddedFiles& files, const std::string& origin,
                           const std::string& policy, WorkerPool& workers) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (serves_cheaply(files, uri, origin, kDecodeInPlace)) {
    GObjectPtr<WebKitURISchemeRequest> hold(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    finish_asset(request, serve_asset(files, uri, origin, policy));
    return;
  }
  g_object_ref(request);
  workers.submit([request, &files, uri = std::move(uri), origin, policy] {
    AssetResponse response = serve_asset(files, uri, origin, policy);
    run_on_main([request, response = std::move(response)] {
      finish_asset(request, response);
      g_object_unref(request);
    });
  });
}

}  // namespace sundew
