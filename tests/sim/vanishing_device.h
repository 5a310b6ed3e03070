#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "sim/device_model.h"
#include "sim/pty_server.h"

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
