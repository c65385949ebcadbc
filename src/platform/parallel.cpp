// The worker threads behind runAll.
//
// Design note
// - One queue of jobs and a fixed set of detached threads that take one job at a time. The pool
//   is never destroyed, so that no worker waits on a queue that static destruction took away.
// - The caller of runAll helps: it runs its first job itself, then takes queued jobs (its own or
//   anybody's) until the queue is empty, and only then waits for the jobs still running. A job
//   that calls runAll therefore never waits on jobs that nobody will take.
// - The width is at least the reads a network batch sends together (kParallelReads), since those
//   threads mostly wait on the server, and at least the processors, for work that computes.
#include "platform/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/file.h"

namespace kv::platform {
namespace {

class Pool {
 public:
  static Pool& get() {
    static Pool* pool = new Pool;  // NOLINT: kept to the end of the program on purpose
    return *pool;
  }
  std::size_t width() const { return threads_ + 1; }

  void run(std::size_t n, const std::function<void(std::size_t)>& job) {
    if (n == 0) return;
    struct Batch {
      std::mutex m;
      std::condition_variable done;
      std::size_t left;
      std::exception_ptr failure;
    } batch{{}, {}, n, {}};
    auto one = [&](std::size_t i) {
      std::exception_ptr failed;
      try {
        job(i);
      } catch (...) {
        failed = std::current_exception();
      }
      std::lock_guard<std::mutex> g(batch.m);
      if (failed && !batch.failure) batch.failure = failed;
      if (--batch.left == 0) batch.done.notify_all();
    };
    if (n > 1) {
      {
        std::lock_guard<std::mutex> g(m_);
        for (std::size_t i = 1; i < n; ++i) queue_.emplace_back([&one, i] { one(i); });
      }
      work_.notify_all();
    }
    one(0);
    while (true) {
      std::function<void()> next;
      {
        std::lock_guard<std::mutex> g(m_);
        if (queue_.empty()) break;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
    }
    std::unique_lock<std::mutex> g(batch.m);
    batch.done.wait(g, [&] { return batch.left == 0; });
    if (batch.failure) std::rethrow_exception(batch.failure);
  }

 private:
  Pool() : threads_(std::max<std::size_t>(kParallelReads, std::thread::hardware_concurrency()) - 1) {
    for (std::size_t i = 0; i < threads_; ++i) std::thread([this] { serve(); }).detach();
  }
  void serve() {
    while (true) {
      std::function<void()> next;
      {
        std::unique_lock<std::mutex> g(m_);
        work_.wait(g, [&] { return !queue_.empty(); });
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
    }
  }
  std::size_t threads_;
  std::mutex m_;
  std::condition_variable work_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

std::size_t parallelWidth() { return Pool::get().width(); }

void runAll(std::size_t n, const std::function<void(std::size_t)>& job) { Pool::get().run(n, job); }

}  // namespace kv::platform
