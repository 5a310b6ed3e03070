#include "sim/sim_link.h"

#include "link/device_frame.h"

SimLink::SimLink(VirtualLoop& loop, DeviceModel& device, uint32_t partialLinePauseMs)
    : loop_(loop), device_(device), assembler_(partialLinePauseMs) {}

SimLink::~SimLink() { Close(); }

bool SimLink::Open(const std::string& port, const LineSettings& line, LinkNotify notify) {
  if (open_) Close();
  if (failingPorts.count(port)) {
    openFailure_ = failingPortReason;
    return false;
  }
  openFailure_.clear();
  port_ = port;
  line_ = line;
  notify_ = std::move(notify);
  open_ = true;
  // The receive buffers outlive the port, as in SerialLink: only a half line is lost.
  assembler_.DiscardLine();
  openedPorts.push_back(port);
  return true;
}

void SimLink::Close() {
  if (!open_) return;
  open_ = false;
  ++generation_;
  ++closeCount;
  for (VirtualLoop::TaskId id : pending_) loop_.Cancel(id);
  pending_.clear();
  notify_ = nullptr;
}

bool SimLink::SetLineSettings(const LineSettings& line) {
  if (!open_) return false;
  line_ = line;
  return true;
}

void SimLink::EnableTrace(const std::string& folder) {
  traceEnabled = true;
  traceFolder = folder;
}

uint64_t SimLink::WireUs(std::size_t characters, const LineSettings& line) const {
  if (!wireTime || line.baud == 0) return 0;
  return characters * static_cast<uint64_t>(BitsPerCharacter(line)) * 1000000ull / line.baud;
}

void SimLink::SendRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                          std::size_t length) {
  // As SerialLink: more data than a frame's transmit buffer holds is not sent at all.
  if (!open_ || length > kMaxRequestData) return;
  std::string frame = EncodeRequest(deviceId, command, data, length);
  sentFrames.push_back(frame);
  const DeviceReply reply = bus ? bus->Handle(frame, line_) : device_.Handle(frame, line_);
  // The device starts counting when the request's last character has arrived.
  const uint64_t requestEnd = loop_.NowUs() + WireUs(frame.size(), line_);
  const uint64_t generation = generation_;
  for (const ReplyPart& part : reply.parts) {
    const uint64_t at = requestEnd + part.atUs + WireUs(part.text.size(), reply.line);
    auto id = std::make_shared<VirtualLoop::TaskId>(0);
    *id = loop_.At(at, [this, generation, text = part.text, sentWith = reply.line, id] {
      pending_.erase(*id);
      Deliver(generation, text, sentWith);
    });
    pending_.insert(*id);
  }
}

void SimLink::Deliver(uint64_t generation, const std::string& text, const LineSettings& sentWith) {
  if (!open_ || generation != generation_) return;
  // An answer sent at settings the port no longer uses arrives as unreadable bytes.
  if (!(sentWith == line_)) return;
  assembler_.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), loop_.NowMs(),
                  [this, generation](const AssembledLine& line) {
                    if (!open_ || generation != generation_) return;
                    receivedLines.push_back(line);
                    LinkNotification n;
                    n.bufferIndex = line.valid ? line.bufferIndex : kBadLineIndex;
                    n.bytes = line.valid ? line.bytes : std::vector<uint8_t>{};
                    if (notify_) {
                      LinkNotify notify = notify_;  // the owner may Close from inside
                      notify(std::move(n));
                    }
                  });
}
