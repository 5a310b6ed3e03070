#pragma once

// A file descriptor that a thread makes readable to wake another thread's event loop (a socket
// notifier watches it): Linux's eventfd. Where the system has none, Valid() is false and the
// caller posts another way.
class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Any thread: makes the descriptor readable.
  void Signal();
  // The watching thread: reads the wake-ups, so that the descriptor is not readable any more.
  void Clear();

 private:
  int fd_ = -1;
};
