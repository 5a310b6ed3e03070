#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/link.h"

// A link whose device is the fuzzer: it records every request and hands the notification
// callback to whoever feeds the answers. Opening may be made to fail.
class ScriptedLink : public Link {
 public:
  struct Request {
    uint8_t deviceId;
    uint8_t command;
    std::vector<uint8_t> data;
  };

  bool Open(const std::string&, const LineSettings& line, LinkNotify notify) override {
    ++opens;
    if (refuseOpen) return false;
    open_ = true;
    line_ = line;
    notify_ = std::move(notify);
    return true;
  }
  void Close() override {
    open_ = false;
    notify_ = nullptr;
  }
  bool SetLineSettings(const LineSettings& line) override {
    if (!open_) return false;
    line_ = line;
    return true;
  }
  void SendRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                   std::size_t length) override {
    if (!open_) return;
    requests.push_back({deviceId, command, std::vector<uint8_t>(data, data + length)});
  }
  void EnableTrace(const std::string&) override {}
  bool IsOpen() const override { return open_; }

  // Delivers a notification as the read thread would (the owner's Post takes it from there).
  // Nothing arrives on a closed link.
  void Deliver(LinkNotification n) {
    if (open_ && notify_) notify_(std::move(n));
  }

  bool refuseOpen = false;
  int opens = 0;
  std::vector<Request> requests;

 private:
  bool open_ = false;
  LineSettings line_;
  LinkNotify notify_;
};
