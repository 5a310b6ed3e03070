#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "link/link.h"
#include "link/serial_transport.h"

// The notifications of a link, handed from its read thread to the test's thread.
class Inbox {
 public:
  LinkNotify Notify() {
    return [this](LinkNotification notification) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(std::move(notification));
      }
      arrived_.notify_all();
    };
  }

  // The next notification, or nothing when none comes within `limit`. The limit only keeps a
  // broken link from hanging the test; a working one answers in milliseconds.
  std::optional<LinkNotification> Next(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [this] { return !received_.empty(); })) return std::nullopt;
    LinkNotification next = std::move(received_.front());
    received_.pop_front();
    return next;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<LinkNotification> received_;
};

// Wakes a transport after `limit` unless dismissed first, so a wait for bytes that never come
// fails the test instead of hanging it.
class WakeGuard {
 public:
  WakeGuard(SerialTransport& transport, std::chrono::milliseconds limit)
      : thread_([this, &transport, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!dismissed_.wait_for(lock, limit, [this] { return done_; })) transport.Wake();
        }) {}
  ~WakeGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    dismissed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable dismissed_;
  bool done_ = false;
  std::thread thread_;
};
