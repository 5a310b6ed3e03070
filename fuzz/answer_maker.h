#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/scripted_link.h"
#include "link/device_frame.h"
#include "link/line_assembler.h"
#include "link/link.h"
#include "sim/device_model.h"
#include "sim/response_frame.h"

// Makes the answers to an engine's requests from the fuzzer's input. The simulated device answers
// each request as a real one would, which takes the engines deep into their chains; the input
// then decides what arrives instead: that answer, the answer with any byte of its status or data
// changed, with data cut or added, with another device ID or command, with a payload length
// field that lies, an answer made up from nothing, a bad line, or nothing at all. Every answer
// that arrives goes through the real line assembler and codec, so its bytes are what a link
// delivers.
class AnswerMaker {
 public:
  explicit AnswerMaker(DeviceModel& device) : device_(device) {}

  // The notification for `last` (nothing: silence).
  std::optional<LinkNotification> Make(FuzzInput& in, const ScriptedLink::Request* last) {
    const uint8_t how = in.Byte();
    const unsigned mode = how & 0x07;
    if (mode == 7) return std::nullopt;
    if (mode == 6) return LinkNotification{kBadLineIndex, {}, {}};

    std::vector<uint8_t> r;
    if (last && mode != 5) r = DeviceAnswer(*last);
    if (r.size() < 9) r = MadeUp(in, last);

    if (mode == 3) {
      // Any byte from the status on.
      const std::size_t at = 6 + in.Below(static_cast<unsigned>(r.size() - 8));
      r[at] = in.Byte();
    } else if (mode == 4) {
      // Data cut short or grown; the sum stays at the end.
      const std::size_t data = r.size() - 9;
      const std::size_t size =
          in.Flag() ? in.Below(static_cast<unsigned>(data) + 1) : data + 1 + in.Below(40);
      std::vector<uint8_t> body(r.begin() + 7, r.end() - 2);
      body.resize(size, in.Byte());
      r = Encoded(r[0], r[3], r[6], body);
    }
    if (how & 0x08) r[0] = in.Byte();
    if (how & 0x10) r[3] = in.Byte();
    if (how & 0x20) {
      const uint16_t length = in.U16();
      r[4] = static_cast<uint8_t>(length & 0xFF);
      r[5] = static_cast<uint8_t>(length >> 8);
    }
    if ((how & 0xC0) == 0xC0) {
      // A "]" inside a line that still validates ends its decoding early: R can be as short as
      // nothing at all.
      r.resize(in.Below(static_cast<unsigned>(r.size())));
    }
    LinkNotification n{bufferIndex_, std::move(r)};
    bufferIndex_ ^= 1;
    return n;
  }

 private:
  static std::vector<uint8_t> Encoded(uint8_t id, uint8_t command, uint8_t status,
                                      const std::vector<uint8_t>& data) {
    const std::string wire = EncodeResponse(id, command, status, data);
    std::vector<uint8_t> r;
    LineAssembler assembler(1000);
    assembler.Feed(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), 0,
                   [&r](const AssembledLine& line) {
                     if (line.valid && r.empty()) r = line.bytes;
                   });
    return r;
  }

  std::vector<uint8_t> DeviceAnswer(const ScriptedLink::Request& q) {
    const DeviceReply reply =
        device_.Handle(EncodeRequest(q.deviceId, q.command, q.data), device_.Line(), false);
    const std::string text = reply.Text();
    std::vector<uint8_t> r;
    LineAssembler assembler(1000);
    assembler.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0,
                   [&r](const AssembledLine& line) {
                     if (line.valid && r.empty()) r = line.bytes;
                   });
    return r;
  }

  // Any status and data; the echo of the setting number or factory step kept or not.
  static std::vector<uint8_t> MadeUp(FuzzInput& in, const ScriptedLink::Request* last) {
    const uint8_t id = last ? last->deviceId : in.Byte();
    const uint8_t command = last ? last->command : in.Byte();
    const uint8_t status = in.Flag() ? 0 : in.Byte();
    std::vector<uint8_t> data;
    if (last && !last->data.empty() && in.Flag()) data.push_back(last->data[0]);
    const std::vector<uint8_t> more = in.Bytes(in.Below(16) == 0 ? in.U16() % 600 : in.Below(12));
    data.insert(data.end(), more.begin(), more.end());
    return Encoded(id, command, status, data);
  }

  DeviceModel& device_;
  int bufferIndex_ = 0;
};
