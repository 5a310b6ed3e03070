#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/line_settings.h"

// The receive-buffer index that announces a line which failed validation.
inline constexpr int kBadLineIndex = 4095;
// The index that announces the port as lost (the adapter unplugged, the line hung up): the link
// has stopped reading, says so once, and stays silent until it is opened again.
inline constexpr int kPortLostIndex = 4094;

// One notification of a link: a decoded response (the byte sequence R, buffer index 0 or 1), a
// bad line (index kBadLineIndex, no bytes) or the lost port (index kPortLostIndex, no bytes). It
// carries its own copy of the bytes, so the owner never reads a buffer the read thread may be
// refilling.
struct LinkNotification {
  int bufferIndex = kBadLineIndex;
  std::vector<uint8_t> bytes;
  // The lost port: the operating system's reason, empty where it gave none.
  std::string reason;

  bool IsBadLine() const { return bufferIndex == kBadLineIndex; }
  bool IsPortLost() const { return bufferIndex == kPortLostIndex; }
};

// Called on the link's own thread (the read thread of a SerialLink). The owner must hand the
// notification over to its own thread (a queued event) and return at once.
using LinkNotify = std::function<void(LinkNotification)>;

// A connection to one device bus: SerialLink on a COM port, or an in-process device model in
// tests. Every operation is called from the owner's thread; one request is outstanding at a time.
class Link {
 public:
  virtual ~Link() = default;

  // Opens `port` (closing first when open). False when the port cannot be opened.
  virtual bool Open(const std::string& port, const LineSettings& line, LinkNotify notify) = 0;
  // Safe when closed. No notification is delivered after Close returns.
  virtual void Close() = 0;
  // False when the link is not open; otherwise true whatever the OS answers.
  virtual bool SetLineSettings(const LineSettings& line) = 0;
  // Encodes the request frame and sends it without blocking the caller.
  virtual void SendRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                           std::size_t length) = 0;
  // Turns the frame trace on: `folder` + "/rs485.log", or "rs485.log" when `folder` is empty.
  virtual void EnableTrace(const std::string& folder) = 0;
  virtual bool IsOpen() const = 0;
  // Why the last Open failed, in the operating system's words; empty after an Open that worked
  // and where the system gave no reason.
  virtual std::string OpenFailureReason() const { return std::string(); }

  void SendRequest(uint8_t deviceId, uint8_t command, const std::vector<uint8_t>& data) {
    SendRequest(deviceId, command, data.data(), data.size());
  }
};
