#pragma once
// Jobs of one kind run one after the other by a thread of their own, in the
// order posted, while the caller goes on: the pieces of a file being written,
// the files of a run of pictures.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kvf {

// At most `waitingAtMost` jobs wait; Post waits for room. The first job that
// fails drops those waiting, and its failure is raised by every later Post and
// by Finish. With `keepDone` a job done is kept for the caller to take back
// (its buffers used again). The destructor lets the job being run end and
// drops those waiting.
template <class TJob>
class TSerialWorker {
 public:
  TSerialWorker(std::function<void(TJob&)> run, size_t waitingAtMost, bool keepDone = false)
      : run_(std::move(run)), waitingAtMost_(waitingAtMost < 1 ? 1 : waitingAtMost), keepDone_(keepDone),
        thread_([this] { Run(); }) {}
  ~TSerialWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TSerialWorker(const TSerialWorker&) = delete;
  TSerialWorker& operator=(const TSerialWorker&) = delete;

  void Post(TJob job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < waitingAtMost_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    waiting_.push_back(std::move(job));
    changed_.notify_all();
  }
  // Waits for every job posted.
  void Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (waiting_.empty() && !running_) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }
  std::optional<TJob> TakeDone() {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return std::nullopt;
    std::optional<TJob> job(std::move(done_.back()));
    done_.pop_back();
    return job;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !waiting_.empty() || stop_; });
      if (stop_) return;
      TJob job = std::move(waiting_.front());
      waiting_.pop_front();
      running_ = true;
      lock.unlock();
      std::exception_ptr failed;
      try {
        run_(job);
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      running_ = false;
      if (failed) {
        failure_ = failed;
        waiting_.clear();
      } else if (keepDone_) {
        done_.push_back(std::move(job));
      }
      changed_.notify_all();
    }
  }

  const std::function<void(TJob&)> run_;
  const size_t waitingAtMost_;
  const bool keepDone_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TJob> waiting_;
  std::vector<TJob> done_;
  bool running_ = false, stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started when the rest is ready
};

}  // namespace kvf
