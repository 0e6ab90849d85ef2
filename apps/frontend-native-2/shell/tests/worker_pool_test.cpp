/*
 * Checks when a WorkerPool calls its idle hook and that ending the pool drains its queue. Tasks
 * raise an atomic counter; the hook records that counter under a mutex and wakes the test thread.
 * Counters and logs are declared before the pool because its threads use them by reference until
 * it is destroyed.
 */
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace sundew {
namespace {

using namespace std::chrono_literals;

// Counts the pool's idle calls and what had run by then.
struct IdleLog {
  std::mutex mutex;
  std::condition_variable changed;
  int idle_calls = 0;
  // Starts at -1 so that "never idle" differs from "idle with nothing done".
  int done_at_last_idle = -1;
  std::atomic<int> done{0};

  void task_done() { done.fetch_add(1); }
  void idle() {
    std::lock_guard lock(mutex);
    ++idle_calls;
    done_at_last_idle = done.load();
    changed.notify_all();
  }
  bool wait_for_idle_calls(int n) {
    std::unique_lock lock(mutex);
    // The predicate also catches calls made before the wait began, and the time limit turns a
    // missing call into a failure instead of a hang.
    return changed.wait_for(lock, 5s, [&] { return idle_calls >= n; });
  }
};

TEST(WorkerPool, TellsOnceItRunsOutOfWorkAfterABurstOfTasks) {
  IdleLog log;
  std::mutex gate;
  std::unique_lock held(gate);
  {
    WorkerPool pool(3, [&] { log.idle(); });
    // Every task waits at the gate, so the whole burst is queued or running before any finishes.
    for (int i = 0; i < 20; ++i) {
      pool.submit([&] {
        std::lock_guard pass(gate);
        log.task_done();
      });
    }
    held.unlock();
    ASSERT_TRUE(log.wait_for_idle_calls(1));
    // Leaves time for a surplus idle call to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.idle_calls, 1) << "one burst, one idle call";
    EXPECT_EQ(log.done_at_last_idle, 20) << "idle only once every task has finished";

    pool.submit([&] { log.task_done(); });
    ASSERT_TRUE(log.wait_for_idle_calls(2)) << "a later task is followed by another idle call";
    EXPECT_EQ(log.done_at_last_idle, 21);
  }
}

TEST(WorkerPool, ATaskThatThrowsStillLeavesThePoolIdle) {
  IdleLog log;
  WorkerPool pool(2, [&] { log.idle(); });
  pool.submit([] { throw std::runtime_error("broken task"); });
  EXPECT_TRUE(log.wait_for_idle_calls(1));
}

TEST(WorkerPool, RunsWithoutAnIdleHook) {
  std::atomic<int> done{0};
  {
    // The inner scope destroys the pool before the count is read.
    WorkerPool pool(2);
    for (int i = 0; i < 5; ++i) pool.submit([&] { done.fetch_add(1); });
  }
  EXPECT_EQ(done.load(), 5) << "the pool finishes its queue before it ends";
}

}  // namespace
}  // namespace sundew
