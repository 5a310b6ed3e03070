/*
 * Keeps queued tasks in a map ordered by time and id, and a second map from id to time so that a
 * task can be found again by its id. Both maps gain and lose entries together, and tasks are run
 * through RunOne alone.
 */
#include "base/virtual_loop.h"

VirtualLoop::TaskId VirtualLoop::At(uint64_t us, std::function<void()> task) {
  const TaskId id = nextId_++;
  tasks_.emplace(std::make_pair(us, id), std::move(task));
  timeOf_.emplace(id, us);
  return id;
}

void VirtualLoop::Cancel(TaskId id) {
  auto it = timeOf_.find(id);
  if (it == timeOf_.end()) return;
  tasks_.erase(std::make_pair(it->second, id));
  timeOf_.erase(it);
}

bool VirtualLoop::RunOne() {
  if (tasks_.empty()) return false;
  auto first = tasks_.begin();
  const uint64_t at = first->first.first;
  const TaskId id = first->first.second;
  // The task is moved out and both entries erased before the call, so it may itself queue or
  // cancel tasks.
  std::function<void()> task = std::move(first->second);
  tasks_.erase(first);
  timeOf_.erase(id);
  // An overdue task leaves the clock alone: due at 50 with the clock at 80, it runs at 80.
  if (at > nowUs_) nowUs_ = at;
  task();
  return true;
}

bool VirtualLoop::RunUntilIdle(uint64_t limitUs) {
  while (!tasks_.empty()) {
    if (tasks_.begin()->first.first > limitUs) return false;
    RunOne();
  }
  return true;
}

void VirtualLoop::RunFor(uint64_t us) {
  const uint64_t end = nowUs_ + us;
  while (!tasks_.empty() && tasks_.begin()->first.first <= end) RunOne();
  if (nowUs_ < end) nowUs_ = end;
}

bool VirtualLoop::RunUntil(const std::function<bool()>& done, uint64_t limitUs) {
  const uint64_t end = nowUs_ + limitUs;
  while (!done()) {
    if (tasks_.empty() || tasks_.begin()->first.first > end) return false;
    RunOne();
  }
  return true;
}
