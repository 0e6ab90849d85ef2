// The scheme answers' input stream: every byte arrives, in order, whatever the size, and a reader
// that asks for the next piece from its callback (as the web view does) gets many pieces per
// main-loop iteration, with the nesting of callbacks bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gobject_ptr.h"
#include "webview/bytes_stream.h"

namespace sundew {
namespace {

std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7 + i / 8192) % 26);
  return s;
}

// Reads the way the web view does: an 8 KiB buffer, the next read started from the callback.
struct ChainedReader {
  explicit ChainedReader(GInputStream* s, GCancellable* c = nullptr) : stream(s), cancellable(c) {}
  GInputStream* stream;
  GCancellable* cancellable;
  std::array<char, 8192> buffer{};
  std::string received;
  bool done = false;
  GErrorPtr error;
  unsigned iterations = 0;

  void start() { next(); }
  void next() {
    g_input_stream_read_async(stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, cancellable, on_read, this);
  }
  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<ChainedReader*>(data);
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (n < 0) self->error.reset(error);
    if (n <= 0) {
      self->done = true;
      return;
    }
    self->received.append(self->buffer.data(), size_t(n));
    self->next();
  }
  void run_to_end() {
    start();
    while (!done && iterations < 100000) {
      g_main_context_iteration(nullptr, TRUE);
      ++iterations;
    }
  }
};

GObjectPtr<GInputStream> stream_over(const std::string& content, unsigned run) {
  GBytes* bytes = g_bytes_new(content.data(), content.size());
  GObjectPtr<GInputStream> stream(bytes_stream_new(bytes, run));
  g_bytes_unref(bytes);  // the stream keeps its own reference
  return stream;
}

struct SizeCase {
  size_t size;
  unsigned run;
};

TEST(BytesStream, ChainedReadsDeliverEveryByteWithBoundedNesting) {
  const SizeCase cases[] = {{0, 64}, {1, 64}, {8191, 64}, {8192, 64}, {8193, 64}, {(1 << 20) + 7, 64},
                            {(1 << 20) + 7, 1}, {100 * 8192, 4}};
  for (const SizeCase& c : cases) {
    const std::string content = pattern(c.size);
    auto stream = stream_over(content, c.run);
    ChainedReader reader(stream.get());
    reader.run_to_end();
    const std::string label = std::to_string(c.size) + " bytes, run " + std::to_string(c.run);
    ASSERT_TRUE(reader.done) << label;
    EXPECT_FALSE(reader.error) << label;
    EXPECT_EQ(reader.received.size(), content.size()) << label;
    EXPECT_TRUE(reader.received == content) << label;
    EXPECT_LE(bytes_stream_max_nesting(stream.get()), c.run) << label;
    // Pieces (plus the final empty read) handed over `run` at a time, not one per iteration.
    const size_t pieces = c.size / 8192 + 2;
    EXPECT_LE(reader.iterations, pieces / c.run + 1) << label;
  }
}

TEST(BytesStream, CancelledReadFailsAsCancelled) {
  auto stream = stream_over(pattern(50000), 64);
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  g_cancellable_cancel(cancellable.get());
  ChainedReader reader(stream.get(), cancellable.get());
  reader.run_to_end();
  ASSERT_TRUE(reader.done);
  ASSERT_TRUE(reader.error);
  EXPECT_TRUE(g_error_matches(reader.error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED));
  EXPECT_TRUE(reader.received.empty());
}

TEST(BytesStream, BlockingReadsAndOddSizedBuffers) {
  const std::string content = pattern(30001);
  auto stream = stream_over(content, 64);
  std::string got;
  char buffer[1000];
  for (;;) {
    GError* error = nullptr;
    const gssize n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, &error);
    ASSERT_GE(n, 0) << (error ? error->message : "");
    if (n == 0) break;
    got.append(buffer, size_t(n));
  }
  EXPECT_TRUE(got == content);
  EXPECT_TRUE(g_input_stream_close(stream.get(), nullptr, nullptr));
}

}  // namespace
}  // namespace sundew
