#pragma once
// The own-origin scheme's request handler: answers from the embedded web files (asset_protocol)
// through the web view's scheme API.
#include <webkit2/webkit2.h>

#include <string>

#include "context/embedded_files.h"
#include "webview/asset_protocol.h"
#include "core/worker_pool.h"

namespace sundew {

// The headers of an answer (transfer full): the response's own, and its body's length.
SoupMessageHeaders* answer_headers(const AssetResponse& response);

// Answers one request. A file that is already decoded (or small), and every miss, is answered at
// once on the main thread; a large file not yet decoded is decoded on a worker first.
void answer_scheme_request(WebKitURISchemeRequest* request, const EmbeddedFiles& files, const std::string& origin,
                           const std::string& policy, WorkerPool& workers);

}  // namespace sundew
