/*
 * Runs queued tasks on worker threads and passes tasks to the main GLib context. submit puts a
 * task in the queue and wakes one worker; work() takes it out, runs it unlocked and logs an
 * exception instead of letting it end the thread. The queue, the running count and the stop flag
 * share one mutex.
 */
#include "core/worker_pool.h"

#include <glib.h>

#include "core/log.h"

namespace sundew {

WorkerPool::WorkerPool(size_t threads, std::function<void()> on_idle) : on_idle_(std::move(on_idle)) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

// Blocks until the queue is drained: workers leave only once it is empty, so tasks already
// submitted still run.
WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait also ends for stopping_, so an empty queue here means the pool is shutting down.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      // Raised under the same lock as the pop; otherwise another worker could see an empty queue
      // and no running task while this one is in hand.
      ++running_;
    }
    try {
      task();
    } catch (const std::exception& e) {
      log_error(std::string("worker task failed: ") + e.what());
    } catch (...) {
      log_error("worker task failed");
    }
    // Frees what the task captured before the idle check, so on_idle_ runs after that memory is
    // released.
    task = nullptr;
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      idle = --running_ == 0 && queue_.empty() && !stopping_;
    }
    // Called without the lock, so the callback may itself submit a task.
    if (idle && on_idle_) on_idle_();
  }
}

namespace {
gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  try {
    (*task)();
  } catch (const std::exception& e) {
    log_error(std::string("main-thread task failed: ") + e.what());
  } catch (...) {
    log_error("main-thread task failed");
  }
  // Makes the source run only once.
  return G_SOURCE_REMOVE;
}
void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

// A caller that already owns the main context gets the task run at once, before this returns;
// otherwise it is queued. free_task deletes the heap copy in both cases.
void run_on_main(std::function<void()> task) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                             free_task);
}

}  // namespace sundew
