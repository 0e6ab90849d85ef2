#pragma once
// A small pool of worker threads for input/output and decompression, plus the hop back to
// the main thread (the GLib main context) where every window and bridge operation runs.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sundew {

// Fixed-size thread pool; tasks run in submission order per free worker. Once the pool has run out of work,
// `on_idle` runs on the worker that finished last (the process gives back the memory its tasks freed).
class WorkerPool {
 public:
  explicit WorkerPool(size_t threads, std::function<void()> on_idle = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task; exceptions it throws are caught and dropped.
  void submit(std::function<void()> task);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  size_t running_ = 0;
  std::function<void()> on_idle_;
  std::vector<std::thread> threads_;
};

// Runs a task on the thread of the default GLib main context (the GTK main loop).
void run_on_main(std::function<void()> task);

}  // namespace sundew
