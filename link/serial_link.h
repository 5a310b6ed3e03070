#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/line_assembler.h"
#include "link/link.h"
#include "link/serial_transport.h"

// Partial-line pauses of the two programs: the monitoring program waits longer for a device
// that stopped mid-line, the setting program switches line settings quickly while searching.
inline constexpr uint32_t kMonitorPartialLinePauseMs = 1000;
inline constexpr uint32_t kSetupPartialLinePauseMs = 300;

// One COM port for one dialog: request sending, a read thread that assembles, validates and
// decodes response lines, and the optional frame trace rs485.log.
//
// Threads: while open, a read thread (waits on the port, assembles lines, calls the LinkNotify
// given at Open; when the port fails it stops and calls it once more with the lost port) and a
// writer thread (writes the frames SendRequest queues, in order, so the caller never waits for the
// port). When the writer is idle, SendRequest hands the frame to the driver itself without waiting
// (the thread hop costs more than the write) and queues only what the driver did not take. Close
// wakes both and joins them; no thread outlives an open period, and none is ever detached. The
// trace lock is the only lock shared with the owner.
//
// Trace lines: "<ms since the previous trace line, or since Open>:<S|R>:<frame text>" CR LF,
// the frame text without its trailing CR/LF; the file is opened and closed for every line.
class SerialLink : public Link {
 public:
  // A 32-bit millisecond clock; called from the owner's thread and from the read thread.
  using Clock = std::function<uint32_t()>;

  // `partialLinePauseMs`: 1000 in the monitoring program, 300 in the setting program.
  explicit SerialLink(uint32_t partialLinePauseMs = kMonitorPartialLinePauseMs);
  // With another clock than the steady millisecond clock (tests drive the pause and the trace
  // times with it). The clock must be safe to call from two threads.
  SerialLink(uint32_t partialLinePauseMs, Clock clock);
  ~SerialLink() override;

  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // Closes first (and waits 100 ms) when open. `notify` is called on the read thread.
  bool Open(const std::string& port, const LineSettings& line, LinkNotify notify) override;
  void Close() override;
  bool SetLineSettings(const LineSettings& line) override;
  // Writes what the driver takes at once when the writer is idle, queues the rest (or the whole
  // frame) for the writer thread, and writes the "S" trace line when the trace is on. Never waits
  // for the port.
  // On a closed link nothing is sent, but the trace still shows the frame. A request with more
  // than kMaxRequestData data bytes is neither sent nor traced.
  void SendRequest(uint8_t deviceId, uint8_t command, const uint8_t* data,
                   std::size_t length) override;
  using Link::SendRequest;
  // The path is `folder` + the platform's separator + "rs485.log", or "rs485.log" (current
  // directory) when `folder` is empty. The trace stays on across Close and Open.
  void EnableTrace(const std::string& folder) override;
  // The same with the whole path of the trace file (tagprep-cli --trace FILE).
  void EnableTraceFile(const std::string& path);
  bool IsOpen() const override { return open_; }
  std::string OpenFailureReason() const override { return openFailure_; }

  // The name given to the last Open.
  const std::string& PortName() const { return portName_; }
  // True while the read thread waits on the port or handles what it read: from Open until the
  // port is lost or the link is closed. False before the lost-port notification is sent.
  bool Reading() const { return reading_; }
  // The trace file path, empty while the trace is off.
  std::string TracePath() const;

 private:
  void ReadLoop();
  void WriteLoop();
  void Trace(const char* direction, const std::string& text);

  const Clock clock_;
  LineAssembler assembler_;  // read thread only while open
  std::unique_ptr<SerialTransport> transport_;
  LinkNotify notify_;
  std::string portName_;
  bool open_ = false;
  std::string openFailure_;  // OpenFailureReason

  std::thread reader_;
  std::thread writer_;
  std::atomic<bool> running_{false};
  std::atomic<bool> reading_{false};

  // The writer's mailbox: frames in the order they were sent. The owners send one request at a
  // time, so it rarely holds more than one; a queue keeps a second one intact all the same.
  std::mutex writeMutex_;
  std::condition_variable writeWake_;
  std::deque<std::string> outgoing_;
  bool writerBusy_ = false;  // the writer holds a frame it has not finished writing
  bool writerStop_ = false;

  mutable std::mutex traceMutex_;  // the trace lock
  bool traceOn_ = false;
  std::string tracePath_;
  uint32_t lastTraceMs_ = 0;
};
