/*
 * Performs one blocking HTTPS request with libcurl and returns the final response or an error
 * text. http_perform sets up a fresh handle per call and points the callbacks at a Transfer on its
 * own stack. While curl_easy_perform runs, on_header and on_body fill the result, and on_progress
 * polls the caller's cancel flag. Afterwards the curl code and the Transfer's flag are turned into
 * one of several messages.
 */
#include "core/http_client.h"

#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <mutex>

#include "core/text.h"

namespace sundew {

namespace {

constexpr long kMaxRedirects = 10;
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// State shared by the callbacks of one request. max_body of 0 means no bound, and a null cancelled
// means the request cannot be cancelled.
struct Transfer {
  HttpResult result;
  const std::atomic<bool>* cancelled = nullptr;
  uint64_t max_body = 0;
  bool too_large = false;
};

// A file that cannot be opened yields an empty string, with no error reported.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t on_body(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  // Counted as the bytes arrive (after any content decoding), so no answer is held past the bound.
  if (t->max_body && t->result.body.size() + size * n > t->max_body) {
    t->too_large = true;
    // Returning fewer bytes than were offered makes libcurl abort with a write error; too_large
    // records the real cause. With a bound of 100 and 90 bytes held, a chunk of 20 is refused
    // whole, while one of 10 still fits.
    return 0;
  }
  t->result.body.append(data, size * n);
  return size * n;
}

size_t on_header(char* data, size_t size, size_t n, void* self) {
  HttpResult& r = static_cast<Transfer*>(self)->result;
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or a 100 Continue): start its headers afresh.
    r.headers.clear();
    // The reason phrase is whatever follows the second space: "HTTP/1.1 200 OK" gives "OK", and a
    // status line without a phrase gives an empty text.
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    r.status_text = sp2 == std::string_view::npos ? "" : std::string(line.substr(sp2 + 1));
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // Names are stored in lower case, so lookups must use lower case. Repeated headers stay
    // separate entries in order of arrival.
    r.headers.emplace_back(ascii_lower(line.substr(0, colon)), std::string(value));
  }
  return size * n;
}

int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<Transfer*>(self);
  // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which http_perform reports
  // as a cancelled request.
  return t->cancelled && t->cancelled->load() ? 1 : 0;
}

}  // namespace

// Blocks the calling thread until the transfer ends. An HTTP error status such as 404 is still a
// successful result; only transfer failures, refused headers, an exceeded bound and cancellation
// return an Error.
Result<HttpResult> http_perform(const HttpRequestSpec& spec, const std::atomic<bool>* cancelled) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  for (const auto& [k, v] : spec.headers) {
    // A line break inside a name or value would end the header early and turn the rest into
    // another header line.
    if (k.find_first_of("\r\n") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
      return Error{"invalid header " + k};
    }
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Error{"cannot create an HTTP client"};
  CURL* c = curl.get();
  Transfer t;
  t.cancelled = cancelled;
  t.max_body = spec.max_body_bytes;
  // Lets libcurl refuse an answer by its announced length. on_body is still needed for answers
  // that announce none or grow when decoded.
  if (spec.max_body_bytes) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(spec.max_body_bytes));
  curl_easy_setopt(c, CURLOPT_URL, spec.url.c_str());
  // Redirects are limited separately from the first request, so both options are needed to keep
  // the whole chain on https.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps libcurl from using signals for timeouts, which would be unsafe in a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  // CUSTOMREQUEST changes only the method word; without NOBODY libcurl would wait for a body that
  // a HEAD answer never carries.
  if (spec.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (spec.body) {
    // libcurl keeps this pointer without copying, so the body must stay unchanged until the
    // transfer ends. The explicit size lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, spec.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(spec.body->size()));
  }
  if (spec.connect_timeout_ms > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, spec.connect_timeout_ms);
  if (spec.timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, spec.timeout_ms);
  if (spec.idle_timeout_s > 0) {
    // Gives up when the speed stays below 1 byte per second for idle_timeout_s seconds. This
    // reports the same timeout code as the two limits above.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, spec.idle_timeout_s);
  }
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& [k, v] : spec.headers) headers.reset(curl_slist_append(headers.release(), (k + ": " + v).c_str()));
  // A header name with nothing after the colon removes the one libcurl would add itself, so the
  // upload does not wait for a 100 Continue.
  if (spec.body) headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Declared outside the block because CURL_BLOB_NOCOPY leaves libcurl reading this buffer during
  // the transfer.
  std::string bundle;
  if (!spec.extra_ca_file.empty()) {
    // The system's trusted roots plus the configured extra CA.
    bundle = read_file(kSystemBundle) + "\n" + read_file(spec.extra_ca_file);
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress callbacks are off by default; without this line on_progress would not run and
  // cancellation would have no effect.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_ABORTED_BY_CALLBACK) return Error{"Request cancelled"};
  // Checked before the general failure below, since a refusal by on_body arrives as a plain write
  // error.
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    return Error{over_bound_message(spec)};
  }
  if (rc == CURLE_OPERATION_TIMEDOUT) return Error{"error sending request for url (" + spec.url + "): operation timed out"};
  if (rc != CURLE_OK) return Error{"error sending request for url (" + spec.url + "): " + curl_easy_strerror(rc)};
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.result.status);
  // The handle owns this string, so it is copied into the result before the handle is cleaned up.
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  t.result.final_url = effective ? effective : spec.url;
  return std::move(t.result);
}

std::string over_bound_message(const HttpRequestSpec& spec) {
  return "the answer of " + spec.url + " is larger than " + std::to_string(spec.max_body_bytes) + " bytes";
}

}  // namespace sundew
