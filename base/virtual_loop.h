#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

// A single-threaded event queue on a virtual microsecond clock: tests, the in-process device
// model and the engines' scenarios run on it without real sleeps.
class VirtualLoop {
 public:
  using TaskId = uint64_t;

  uint64_t NowUs() const { return nowUs_; }
  uint32_t NowMs() const { return static_cast<uint32_t>(nowUs_ / 1000); }

  // Runs `task` at absolute time `us` (or as soon as possible when that has passed).
  TaskId At(uint64_t us, std::function<void()> task);
  TaskId After(uint64_t us, std::function<void()> task) { return At(nowUs_ + us, std::move(task)); }
  TaskId Post(std::function<void()> task) { return At(nowUs_, std::move(task)); }
  void Cancel(TaskId id);

  // Moves the clock on without running anything: a blocking wait of the owner's thread. Tasks
  // that fell due meanwhile run afterwards, in their order.
  void SkipTime(uint64_t us) { nowUs_ += us; }

  // Runs the earliest task, moving the clock to its time. False when nothing is queued.
  bool RunOne();
  // Runs tasks until none is left or the clock would pass `limitUs` (absolute). Returns true when
  // the queue ran empty.
  bool RunUntilIdle(uint64_t limitUs = UINT64_MAX);
  // Runs every task due within the next `us` and leaves the clock at now + us.
  void RunFor(uint64_t us);
  // Runs tasks until `done()` holds; false when the queue ran dry or `limitUs` (relative) passed.
  bool RunUntil(const std::function<bool()>& done, uint64_t limitUs);

  std::size_t Pending() const { return tasks_.size(); }

 private:
  // Ordered by (time, sequence): equal times run in the order they were queued.
  std::map<std::pair<uint64_t, TaskId>, std::function<void()>> tasks_;
  std::map<TaskId, uint64_t> timeOf_;
  uint64_t nowUs_ = 0;
  TaskId nextId_ = 1;
};
