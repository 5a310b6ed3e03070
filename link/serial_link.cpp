#include "link/serial_link.h"

#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/locked_append.h"
#include "link/device_frame.h"

namespace {

uint32_t SteadyClockMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The read thread takes whatever is queued in one go, up to the size of the driver's queue.
constexpr std::size_t kReadChunk = 65536;

// How long Open waits after closing a port it held, so the driver has let go of it.
constexpr auto kReopenPause = std::chrono::milliseconds(100);

}  // namespace

SerialLink::SerialLink(uint32_t partialLinePauseMs)
    : SerialLink(partialLinePauseMs, &SteadyClockMs) {}

SerialLink::SerialLink(uint32_t partialLinePauseMs, Clock clock)
    : clock_(std::move(clock)), assembler_(partialLinePauseMs) {
  lastTraceMs_ = clock_();
}

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Open(const std::string& port, const LineSettings& line, LinkNotify notify) {
  if (open_) {
    Close();
    std::this_thread::sleep_for(kReopenPause);
  }
  portName_ = port;
  auto transport = CreateSerialTransport();
  if (!transport->Open(port)) {
    openFailure_ = transport->FailureReason();
    return false;
  }
  openFailure_.clear();
  transport->Configure(line);  // a refusal shows up only as a missing answer

  transport_ = std::move(transport);
  notify_ = std::move(notify);
  assembler_.DiscardLine();
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    outgoing_.clear();
    writerBusy_ = false;
    writerStop_ = false;
  }
  {
    // The first trace line counts from here.
    std::lock_guard<std::mutex> lock(traceMutex_);
    lastTraceMs_ = clock_();
  }
  running_ = true;
  reading_ = true;
  reader_ = std::thread(&SerialLink::ReadLoop, this);
  writer_ = std::thread(&SerialLink::WriteLoop, this);
  open_ = true;
  return true;
}

void SerialLink::Close() {
  if (!open_) return;
  running_ = false;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writerStop_ = true;
    outgoing_.clear();  // frames not yet written are dropped with the port
  }
  writeWake_.notify_all();
  transport_->Wake();  // releases the read thread's wait and a write in progress
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  transport_->Close();
  transport_.reset();
  notify_ = nullptr;
  open_ = false;
}

bool SerialLink::SetLineSettings(const LineSettings& line) {
  if (!open_) return false;
  transport_->Configure(line);
  return true;
}

void SerialLink::SendRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                             std::size_t length) {
  // More data than a frame's transmit buffer holds cannot be a request of this system (its
  // length field would no longer tell the truth); nothing is sent, as with a port error.
  if (length > kMaxRequestData) return;
  std::string frame = EncodeRequest(deviceId, command, data, length);
  if (open_) {
    bool queued = false;
    {
      // Held across TryWrite, which never waits: no other frame's bytes can get in between.
      std::lock_guard<std::mutex> lock(writeMutex_);
      std::size_t taken = 0;
      if (outgoing_.empty() && !writerBusy_) {
        taken = transport_->TryWrite(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
      }
      if (taken < frame.size()) {
        outgoing_.push_back(frame.substr(taken));
        queued = true;
      }
    }
    if (queued) writeWake_.notify_one();
  }
  Trace("S", frame);
}

void SerialLink::EnableTrace(const std::string& folder) {
  std::string path = "rs485.log";
  if (!folder.empty()) {
    path = folder + static_cast<char>(std::filesystem::path::preferred_separator) + path;
  }
  EnableTraceFile(path);
}

void SerialLink::EnableTraceFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(traceMutex_);
  tracePath_ = path;
  traceOn_ = true;
}

std::string SerialLink::TracePath() const {
  std::lock_guard<std::mutex> lock(traceMutex_);
  return traceOn_ ? tracePath_ : std::string();
}

void SerialLink::ReadLoop() {
  std::vector<uint8_t> buffer(kReadChunk);
  const LineAssembler::Emit emit = [this](const AssembledLine& line) {
    // Traced before the owner hears of it: an owner reading the trace on the notification finds
    // the line there (corvane-cmd shows a bad line's text that way), and the "R" line always
    // comes before the "S" line of a request the owner sends in answer.
    Trace("R", line.text);
    if (notify_) notify_(LinkNotification{line.bufferIndex, line.bytes, {}});
  };
  SerialTransport::WaitResult wait = SerialTransport::WaitResult::kWoken;
  while (running_) {
    wait = transport_->WaitForData();
    if (wait != SerialTransport::WaitResult::kData) break;
    const std::size_t count = transport_->Read(buffer.data(), buffer.size());
    if (count == 0) continue;  // a read that found the port gone makes the next wait fail
    // The time of the event is taken once the bytes are in hand; the pause rule compares it
    // with the previous event of the same line.
    assembler_.Feed(buffer.data(), count, clock_(), emit);
  }
  // A failed wait ends the loop: the port is gone and waiting again would return at once, for
  // ever. The owner hears of it once; a Close in progress needs no telling.
  reading_ = false;
  if (wait == SerialTransport::WaitResult::kError && running_ && notify_) {
    notify_(LinkNotification{kPortLostIndex, {}, transport_->FailureReason()});
  }
}

void SerialLink::WriteLoop() {
  for (;;) {
    std::string frame;
    {
      std::unique_lock<std::mutex> lock(writeMutex_);
      writerBusy_ = false;
      writeWake_.wait(lock, [this] { return writerStop_ || !outgoing_.empty(); });
      if (writerStop_) return;
      frame = std::move(outgoing_.front());
      outgoing_.pop_front();
      writerBusy_ = true;
    }
    // Failures are absorbed: the owner sees a missing answer through its own timer.
    transport_->Write(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
  }
}

void SerialLink::Trace(const char* direction, const std::string& text) {
  std::lock_guard<std::mutex> lock(traceMutex_);
  if (!traceOn_) return;
  const uint32_t now = clock_();
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  // Written in binary with an explicit CR LF, so the file reads the same on every platform.
  std::string line = std::to_string(static_cast<int32_t>(now - lastTraceMs_));
  line += ':';
  line += direction;
  line += ':';
  line.append(text, 0, end);
  line += "\r\n";
  // By the output rule: a FIFO, a device or a read-only file named as the trace is left alone.
  std::string why;
  if (!AppendToFile(tracePath_, line, why)) return;
  lastTraceMs_ = now;
}
