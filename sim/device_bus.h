#pragma once

#include <string>
#include <vector>

#include "sim/device_model.h"

// Several simulated devices on one RS485 line. Every request reaches all of them; the one whose
// ID it carries answers. When several answer (the broadcast ID query), their answers go on the
// line at the same time and collide: the host receives one line that fails validation, as on a
// real bus.
class DeviceBus {
 public:
  // Not owned; the first device's line settings are the line's.
  explicit DeviceBus(std::vector<DeviceModel*> devices) : devices_(std::move(devices)) {}

  DeviceReply Handle(const std::string& requestLine, const LineSettings& host,
                     bool compareFraming = true);

  const std::vector<DeviceModel*>& Devices() const { return devices_; }

  // The line two or more answers make together: each character the wired AND of theirs (a
  // driven 0 wins), the CR LF kept so that the host sees one line end.
  static std::string Collide(const std::vector<std::string>& texts);

 private:
  std::vector<DeviceModel*> devices_;
};
