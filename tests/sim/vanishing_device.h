#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/event_loop.h"
#include "sim/device_model.h"
#include "sim/pty_server_linux.h"

// The simulator on its own thread, until it is told to go (its pseudo-terminal then hangs up).
class VanishingDevice {
 public:
  VanishingDevice() : server_(std::make_unique<PtyServer>(device_)) {
    ok_ = server_->OpenPty() && pipe(stop_) == 0;
    path_ = server_->Path();
    if (ok_) serving_ = std::thread([this] { server_->Serve(stop_[0]); });
  }
  ~VanishingDevice() {
    Vanish();
    if (ok_) {
      close(stop_[0]);
      close(stop_[1]);
    }
  }
  bool ok() const { return ok_; }
  const std::string& Path() const { return path_; }
  void Vanish() {
    if (!server_) return;
    const char c = 1;
    if (ok_ && write(stop_[1], &c, 1) == 1) serving_.join();
    server_.reset();
  }

 private:
  DeviceModel device_;
  std::unique_ptr<PtyServer> server_;
  std::string path_;
  int stop_[2] = {-1, -1};
  bool ok_ = false;
  std::thread serving_;
};

// The programs' real-time host, as the console runners have it, with its message boxes collected
// as texts (each answered OK).
struct RealTimeHost {
  RealTimeHost() {
    host.onMessage = [this](const std::string& text, const std::string&, MsgButtons, MsgIcon) {
      messages.push_back(text);
      return MsgResult::kOk;
    };
  }
  EventLoop loop;
  ConsoleHost host{loop};
  std::vector<std::string> messages;
};
