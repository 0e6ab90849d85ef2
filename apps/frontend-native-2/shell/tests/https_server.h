#pragma once
// HTTPS on loopback for tests: a certificate for 127.0.0.1 made by the openssl tool, and a server in a thread
// of the test whose paths answer with a set body, or with one that goes on until the client stops reading. The
// server counts the body bytes it got to send for each path, so a test can tell how much a client took.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sundew::testing {

// Writes cert.pem and key.pem for 127.0.0.1 into `dir`; false when the tool failed.
inline bool make_certificate(const std::filesystem::path& dir) {
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                              "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                              (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() +
                              "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// What a path answers. An endless answer follows `body` with filler bytes until the client closes the
// connection (or `kSafetyBytes` went out, so a client without a bound still ends); `announced` is the
// Content-Length sent, none for an answer that ends when the connection does; `encoding` the Content-Encoding.
struct HttpsAnswer {
  int status = 200;
  std::string body;
  bool endless = false;
  std::optional<uint64_t> announced;
  std::string encoding;

  static HttpsAnswer fixed(std::string body) {
    const uint64_t size = body.size();
    return HttpsAnswer{200, std::move(body), false, size, ""};
  }
};

class HttpsServer {
 public:
  static constexpr uint64_t kSafetyBytes = 256ull << 20;

  // Serves with cert.pem and key.pem of `dir` (see make_certificate).
  explicit HttpsServer(const std::filesystem::path& dir) {
    ::signal(SIGPIPE, SIG_IGN);  // a client that hangs up makes a write fail, not the test end
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, (dir / "cert.pem").c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, (dir / "key.pem").c_str(), SSL_FILETYPE_PEM);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 8);
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HttpsServer() {
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the accept
    thread_.join();
    ::close(listen_fd_);
    SSL_CTX_free(ctx_);
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::string url(std::string_view path) const { return "https://127.0.0.1:" + std::to_string(port_) + std::string(path); }

  void answer(const std::string& path, HttpsAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
  }
  // Body bytes handed to the connection for `path` so far, over all its requests.
  uint64_t sent(const std::string& path) {
    std::lock_guard lock(mutex_);
    return sent_[path];
  }
  int requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    return requests_[path];
  }

 private:
  void serve() {
    while (!stopping_) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // A client that neither reads nor closes cannot hold the server for ever.
      timeval limit{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) respond(ssl);
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ::close(fd);
      ERR_clear_error();
    }
  }

  void respond(SSL* ssl) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0 || request.size() > 65536) return;
      request.append(buf, size_t(n));
    }
    const size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    path = path.substr(0, path.find('?'));
    HttpsAnswer answer{404, "not found", false, 9, ""};
    {
      std::lock_guard lock(mutex_);
      ++requests_[path];
      if (const auto it = answers_.find(path); it != answers_.end()) answer = it->second;
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\nConnection: close\r\n";
    if (answer.announced) head += "Content-Length: " + std::to_string(*answer.announced) + "\r\n";
    if (!answer.encoding.empty()) head += "Content-Encoding: " + answer.encoding + "\r\n";
    head += "\r\n";
    if (!write_all(ssl, head)) return;
    if (!send_body(ssl, path, answer.body)) return;
    const std::string filler(64 << 10, 'x');
    for (uint64_t total = answer.body.size(); answer.endless && total < kSafetyBytes; total += filler.size()) {
      if (!send_body(ssl, path, filler)) return;
    }
  }

  bool send_body(SSL* ssl, const std::string& path, std::string_view data) {
    if (!write_all(ssl, data)) return false;
    std::lock_guard lock(mutex_);
    sent_[path] += data.size();
    return true;
  }

  static bool write_all(SSL* ssl, std::string_view data) {
    while (!data.empty()) {
      const int n = SSL_write(ssl, data.data(), int(data.size()));
      if (n <= 0) return false;
      data.remove_prefix(size_t(n));
    }
    return true;
  }

  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, HttpsAnswer> answers_;
  std::map<std::string, uint64_t> sent_;
  std::map<std::string, int> requests_;
  std::thread thread_;
};

}  // namespace sundew::testing
