#pragma once
// HTTPS transfers through libcurl for the plug-ins: https only (redirects too), the system's
// trusted roots plus an optional extra CA file, cancellable.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace sundew {

// What to send.
struct HttpRequestSpec {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  long connect_timeout_ms = 0;  // 0: curl's default
  long timeout_ms = 0;          // 0: none
  long idle_timeout_s = 0;      // 0: none; else the transfer fails once no byte came for this long
  uint64_t max_body_bytes = 0;  // 0: none; else a longer answer (as announced or as it arrives) fails
  std::string extra_ca_file;    // empty: system roots only
};

// What came back.
struct HttpResult {
  long status = 0;
  std::string status_text;
  std::string final_url;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
};

// Performs one transfer; fails with "Request cancelled" once *cancelled turns true.
Result<HttpResult> http_perform(const HttpRequestSpec& spec, const std::atomic<bool>* cancelled = nullptr);

// The error of a transfer whose answer is longer than spec.max_body_bytes.
std::string over_bound_message(const HttpRequestSpec& spec);

}  // namespace sundew
