// The HTTP client's idle time-out and size bound: a transfer that stops sending bytes ends in an error rather
// than waiting for ever, and one longer than its bound ends as it arrives (update checks and downloads rely on
// both), while one that answers within them completes. The servers are `openssl s_server` processes on
// loopback with a certificate made for the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/http_client.h"
#include "https_server.h"
#include "web_fixture.h"

namespace sundew {
namespace {

int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// An `openssl s_server` on a free loopback port. Its standard input stays an open pipe, so it keeps
// serving; with `answer` it replies to every request (-www), otherwise it reads requests and never replies.
class TlsServer {
 public:
  TlsServer(const testing::TempDir& dir, bool answer) : port_(free_port()) {
    ::pipe(stdin_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(stdin_[0], 0);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string accept = "127.0.0.1:" + std::to_string(port_);
      const std::string cert = (dir.path() / "cert.pem").string(), key = (dir.path() / "key.pem").string();
      std::vector<const char*> argv = {"openssl", "s_server", "-accept", accept.c_str(), "-cert", cert.c_str(),
                                       "-key", key.c_str(), "-quiet"};
      if (answer) argv.push_back("-www");
      argv.push_back(nullptr);
      ::execvp("openssl", const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(stdin_[0]);
    for (int i = 0; i < 200 && !accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~TlsServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(stdin_[1]);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/package"; }

 private:
  int port_;
  int stdin_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(HttpIdleTimeout, AStalledTransferFailsAndAnAnsweringOneCompletes) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::make_certificate(dir.path()));

  struct Case {
    const char* name;
    bool answer;
    bool completes;
  };
  for (const Case& c : {Case{"answers", true, true}, Case{"stalls", false, false}}) {
    const TlsServer server(dir, c.answer);
    HttpRequestSpec spec;
    spec.url = server.url();
    spec.extra_ca_file = (dir.path() / "cert.pem").string();
    spec.idle_timeout_s = 1;
    auto result = http_perform(spec);
    EXPECT_EQ(bool(result), c.completes) << c.name << ": " << (result ? "" : result.error());
    if (result) EXPECT_EQ(result->status, 200) << c.name;
    else EXPECT_NE(result.error().find("timed out"), std::string::npos) << c.name << ": " << result.error();
  }
}

// A size bound (the updater's cap on manifests and packages) ends a longer answer while it arrives: the server's
// status page announces no length, so only counting the bytes as they come can refuse it.
TEST(HttpBodyLimit, AnAnswerLongerThanTheBoundFailsAndOneWithinItCompletes) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::make_certificate(dir.path()));
  const TlsServer server(dir, true);
  HttpRequestSpec spec;
  spec.url = server.url();
  spec.extra_ca_file = (dir.path() / "cert.pem").string();
  spec.idle_timeout_s = 5;
  spec.max_body_bytes = 1 << 20;
  auto whole = http_perform(spec);
  ASSERT_TRUE(whole) << whole.error();
  ASSERT_GT(whole->body.size(), 64u);
  spec.max_body_bytes = 64;
  auto cut = http_perform(spec);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "the answer of " + spec.url + " is larger than 64 bytes");
}

}  // namespace
}  // namespace sundew
