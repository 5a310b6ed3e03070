#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "link/line_assembler.h"
#include "link/link.h"
#include "sim/device_bus.h"
#include "sim/device_model.h"

// A Link wired to a DeviceModel on virtual time, for engine tests.
//
//   VirtualLoop loop;
//   DeviceModel device;                  // ID 0, 115,200 8N1, one tag
//   SimLink link(loop, device);          // partial lines dropped after 1,000 ms (300 for setup)
//   VirtualHost host(loop);
//   link.Open("COM3", LineSettings{}, [&](LinkNotification n) { engine.OnResponse(n); });
//   link.SendRequest(0, 0xFF, std::vector<uint8_t>{0});
//   loop.RunUntilIdle();                 // the answer arrives after the device's delay
//
// Each request is encoded as SerialLink does, recorded in `sentFrames` and handed to the device
// with the link's current line settings (all four compared); one with more than kMaxRequestData
// data bytes is dropped, as SerialLink drops it. The answer's text goes through the
// same line assembly as a real port, at the virtual time it would arrive, and every line is
// delivered to the notify callback from a loop task, as the owner's thread would receive the
// queued event. Nothing is delivered after Close.
class SimLink : public Link {
 public:
  SimLink(VirtualLoop& loop, DeviceModel& device, uint32_t partialLinePauseMs = 1000);
  ~SimLink() override;

  bool Open(const std::string& port, const LineSettings& line, LinkNotify notify) override;
  void Close() override;
  bool SetLineSettings(const LineSettings& line) override;
  void SendRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                   std::size_t length) override;
  using Link::SendRequest;
  void EnableTrace(const std::string& folder) override;
  bool IsOpen() const override { return open_; }
  std::string OpenFailureReason() const override { return openFailure_; }

  // Knobs.
  std::set<std::string> failingPorts;  // Open of these names fails
  std::string failingPortReason;       // with this as the system's reason
  bool wireTime = false;     // add the request's and the answer's time on the wire at the bit rate
  DeviceBus* bus = nullptr;  // several devices on the line (not owned); else the one device

  // What happened, for assertions.
  std::vector<std::string> sentFrames;       // request frames as written, CR LF included
  std::vector<AssembledLine> receivedLines;  // every line assembled, valid or not
  std::vector<std::string> openedPorts;      // every successful Open
  int closeCount = 0;
  bool traceEnabled = false;
  std::string traceFolder;

  const LineSettings& HostLine() const { return line_; }
  const std::string& Port() const { return port_; }

 private:
  void Deliver(uint64_t generation, const std::string& text, const LineSettings& sentWith);
  uint64_t WireUs(std::size_t characters, const LineSettings& line) const;

  VirtualLoop& loop_;
  DeviceModel& device_;
  LineAssembler assembler_;
  LinkNotify notify_;
  LineSettings line_;
  std::string port_;
  bool open_ = false;
  std::string openFailure_;
  uint64_t generation_ = 0;
  std::set<VirtualLoop::TaskId> pending_;
};
