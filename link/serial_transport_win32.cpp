// Win32 serial port through the comm API, overlapped throughout: the read thread's wait for a
// port event and a write in progress can both be released from another thread (Wake), which a
// synchronous handle would not allow. (std::min) is written in parentheses: <windows.h> may define
// a min macro.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "base/wide_text_win32.h"
#include "link/comm_port_win32.h"
#include "link/serial_transport.h"

HANDLE OpenCommPort(const std::string& portName) {
  const std::wstring path = L"\\\\.\\" + WidenUtf8(portName);
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return std::string();
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return NarrowUtf8(text);
}

namespace {

// Driver queue sizes, both ways; the writer also waits for this much room at most.
constexpr DWORD kQueueSize = 65536;

HANDLE NewManualResetEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

void CloseEvent(HANDLE& event) {
  if (event != nullptr) CloseHandle(event);
  event = nullptr;
}

class Win32SerialTransport : public SerialTransport {
 public:
  ~Win32SerialTransport() override { Close(); }

  bool Open(const std::string& portName) override {
    Close();
    reason_.clear();
    const HANDLE port = OpenCommPort(portName);
    if (port == INVALID_HANDLE_VALUE) {
      reason_ = SystemErrorText(GetLastError());
      return false;
    }
    waitEvent_ = NewManualResetEvent();
    readEvent_ = NewManualResetEvent();
    writeEvent_ = NewManualResetEvent();
    wakeEvent_ = NewManualResetEvent();
    if (!waitEvent_ || !readEvent_ || !writeEvent_ || !wakeEvent_) {
      reason_ = SystemErrorText(GetLastError());
      CloseHandle(port);
      Close();
      return false;
    }
    port_ = port;
    woken_ = false;

    // What the port held from before is no business of ours. The results are ignored: a port
    // that refuses one of these still carries bytes.
    PurgeComm(port_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    // A read returns at once with what is queued; a write may take 100 ms plus 10 ms per byte.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 100;
    SetCommTimeouts(port_, &timeouts);
    SetupComm(port_, kQueueSize, kQueueSize);
    SetCommMask(port_, EV_RXCHAR);
    return true;
  }

  bool Configure(const LineSettings& line) override {
    if (port_ == INVALID_HANDLE_VALUE) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // A block that cannot be read (Wine cannot read back a bit rate it has no constant for)
    // still gets the settings written: the line must follow them either way.
    if (!GetCommState(port_, &dcb)) {
      dcb = DCB{};
      dcb.DCBlength = sizeof dcb;
      dcb.fBinary = TRUE;  // the only mode Windows supports
    }
    dcb.BaudRate = line.baud;
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = static_cast<BYTE>(line.parity);      // NOPARITY, ODDPARITY, EVENPARITY
    dcb.StopBits = static_cast<BYTE>(line.stopBits);  // ONESTOPBIT, TWOSTOPBITS
    dcb.fParity = line.parity != 0 ? TRUE : FALSE;
    // The RS485 adapter switches its transmitter itself; RTS must not be driven.
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    return SetCommState(port_, &dcb) != FALSE;
  }

  WaitResult WaitForData() override {
    if (port_ == INVALID_HANDLE_VALUE || failed_) return WaitResult::kError;
    for (;;) {
      if (woken_) return WaitResult::kWoken;
      // Written by the driver when the wait completes; the wait always completes (or is
      // cancelled and completes) before this frame is left.
      DWORD events = 0;
      OVERLAPPED wait{};
      wait.hEvent = waitEvent_;
      ResetEvent(waitEvent_);
      if (!WaitCommEvent(port_, &events, &wait)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
          ClearErrors();
          if (woken_) return WaitResult::kWoken;
          return Failed(error);
        }
        const HANDLE signals[2] = {waitEvent_, wakeEvent_};
        if (WaitForMultipleObjects(2, signals, FALSE, INFINITE) != WAIT_OBJECT_0) {
          CancelIoEx(port_, &wait);
        }
        DWORD unused = 0;
        if (!GetOverlappedResult(port_, &wait, &unused, TRUE)) {
          if (woken_) return WaitResult::kWoken;
          const DWORD error = GetLastError();
          if (error != ERROR_OPERATION_ABORTED) {
            ClearErrors();
            return Failed(error);
          }
          // The wait was called off, but not by Wake. Wine does this to every wait on a port
          // without modem lines (a pseudo-terminal); the queue still tells whether bytes came,
          // and a port whose queue cannot be asked for any more is gone (Wine: the terminal
          // hung up). The short pause keeps this from spinning when the wait ends at once every
          // time.
          COMSTAT status{};
          if (!PortStatus(status)) return WaitResult::kError;
          if (status.cbInQue > 0) return WaitResult::kData;
          if (WaitForSingleObject(wakeEvent_, 1) == WAIT_OBJECT_0) return WaitResult::kWoken;
          continue;
        }
      }
      if (woken_) return WaitResult::kWoken;
      // Also clears line errors (framing, parity, overrun) so the port keeps receiving. A new
      // event mask ends the wait with no event at all; that is no data.
      COMSTAT status{};
      if (!PortStatus(status)) return WaitResult::kError;
      if ((events & EV_RXCHAR) != 0 && status.cbInQue > 0) return WaitResult::kData;
    }
  }

  std::size_t Read(uint8_t* buffer, std::size_t capacity) override {
    if (port_ == INVALID_HANDLE_VALUE || capacity == 0) return 0;
    COMSTAT status{};
    if (!PortStatus(status)) return 0;
    const DWORD wanted = static_cast<DWORD>(
        (std::min<std::size_t>)(status.cbInQue, (std::min<std::size_t>)(capacity, MAXDWORD)));
    if (wanted == 0) return 0;
    OVERLAPPED read{};
    read.hEvent = readEvent_;
    ResetEvent(readEvent_);
    // A read that completes at once reports its count right here; only a pending one needs the
    // completion record (which Wine does not keep for an immediate completion).
    DWORD got = 0;
    if (ReadFile(port_, buffer, wanted, &got, &read)) return got;
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port_, &read, &got, TRUE)) {
      // The bytes are lost either way; a port that no longer answers at all is gone.
      ClearErrors();
      COMSTAT after{};
      PortStatus(after);
      return 0;
    }
    return got;
  }

  bool Write(const uint8_t* data, std::size_t count) override {
    if (port_ == INVALID_HANDLE_VALUE) return false;
    if (count == 0) return true;
    if (count > MAXDWORD) return false;
    // Wait for room for the whole frame in the driver's output queue, so the write itself never
    // stalls on a full queue. A frame larger than the queue only waits for an empty one.
    const DWORD needed = static_cast<DWORD>((std::min<std::size_t>)(count, kQueueSize));
    for (;;) {
      if (woken_) return false;
      COMSTAT status{};
      DWORD errors = 0;
      if (!ClearCommError(port_, &errors, &status)) break;
      if (kQueueSize - (std::min)(status.cbOutQue, kQueueSize) >= needed) break;
      if (WaitForSingleObject(wakeEvent_, 1) == WAIT_OBJECT_0) return false;
    }

    ZeroMemory(&writeRecord_, sizeof writeRecord_);
    writeRecord_.hEvent = writeEvent_;
    ResetEvent(writeEvent_);
    DWORD written = 0;
    if (WriteFile(port_, data, static_cast<DWORD>(count), &written, &writeRecord_)) {
      return written == count;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
      ClearErrors();
      return false;
    }
    const HANDLE signals[2] = {writeEvent_, wakeEvent_};
    if (WaitForMultipleObjects(2, signals, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIoEx(port_, &writeRecord_);
    }
    if (!GetOverlappedResult(port_, &writeRecord_, &written, TRUE)) {
      ClearErrors();
      return false;
    }
    // The driver's write time-out ends the write early, with the count it got out.
    return written == count;
  }

  // An overlapped write to a comm port nearly always goes pending, and a pending one would have
  // to be waited for or handed over to the writer thread with its record. Windows therefore
  // keeps sending every frame from the writer thread.
  std::size_t TryWrite(const uint8_t* /*data*/, std::size_t /*count*/) override { return 0; }

  void Wake() override {
    woken_ = true;
    if (wakeEvent_ != nullptr) SetEvent(wakeEvent_);
    // Setting the event mask again completes a pending WaitCommEvent at once.
    if (port_ != INVALID_HANDLE_VALUE) SetCommMask(port_, EV_RXCHAR);
  }

  void Close() override {
    if (port_ != INVALID_HANDLE_VALUE) {
      SetCommMask(port_, EV_RXCHAR);
      PurgeComm(port_, PURGE_RXCLEAR);
      CloseHandle(port_);
      port_ = INVALID_HANDLE_VALUE;
    }
    CloseEvent(waitEvent_);
    CloseEvent(readEvent_);
    CloseEvent(writeEvent_);
    CloseEvent(wakeEvent_);
    woken_ = false;
    failed_ = false;
  }

  bool IsOpen() const override { return port_ != INVALID_HANDLE_VALUE; }

  std::string FailureReason() const override { return reason_; }

 private:
  WaitResult Failed(DWORD error) {
    failed_ = true;
    reason_ = SystemErrorText(error);
    return WaitResult::kError;
  }

  // The port's queues, clearing its line errors. False when the port no longer answers: the
  // device is gone (unplugged; under Wine, a terminal that hung up) and the reader stops.
  // Reader thread only.
  bool PortStatus(COMSTAT& status) {
    DWORD errors = 0;
    if (ClearCommError(port_, &errors, &status)) return true;
    Failed(GetLastError());
    return false;
  }

  void ClearErrors() {
    DWORD errors = 0;
    ClearCommError(port_, &errors, nullptr);
  }

  HANDLE port_ = INVALID_HANDLE_VALUE;
  HANDLE waitEvent_ = nullptr;   // the reader's WaitCommEvent
  HANDLE readEvent_ = nullptr;   // the reader's ReadFile
  HANDLE writeEvent_ = nullptr;  // the write completion record's event
  HANDLE wakeEvent_ = nullptr;   // set by Wake, stays set until Close
  OVERLAPPED writeRecord_{};     // the write completion record, writer thread only
  std::atomic<bool> woken_{false};
  bool failed_ = false;  // the port failed for good; reader thread (and Close) only
  std::string reason_;   // FailureReason
};

}  // namespace

std::unique_ptr<SerialTransport> CreateSerialTransport() {
  return std::make_unique<Win32SerialTransport>();
}
