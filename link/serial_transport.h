#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/line_settings.h"

// The operating system's serial port, as narrow as SerialLink needs it. One backend per platform
// (Linux termios2, Win32 comm API), each in its own file, listed per platform in CMake.
//
// Thread contract: Open, Configure and Close come from the owner's thread; one reader thread calls
// WaitForData and Read; one writer thread calls Write. TryWrite may come from another thread,
// but never while a Write or another TryWrite is in progress (the caller keeps them apart). Wake
// may come from any thread. Close is called only after the reader and writer have stopped using
// the port.
class SerialTransport {
 public:
  enum class WaitResult {
    kData,   // bytes are queued for Read
    kWoken,  // Wake was called (it stays in effect until Close)
    kError,  // the port failed (unplugged, hung up); waiting again would not help
  };

  virtual ~SerialTransport() = default;

  // Opens `portName` for reading and writing with exclusive access (no other program, nor another
  // SerialLink of this one, can open it meanwhile), discards whatever was queued both ways.
  // Win32: "\\.\" + name. Linux: a name starting with "/" is a device path, otherwise "/dev/" +
  // name. False when the port cannot be opened; the transport then stays closed.
  virtual bool Open(const std::string& portName) = 0;

  // Raw 8-bit transfer with the given line settings, parity checking exactly when a parity is
  // set, RTS off. Errors of the OS are absorbed: false only tells the caller it did not work.
  virtual bool Configure(const LineSettings& line) = 0;

  // Blocks until bytes are queued, Wake is called or the port fails. Once the port has failed
  // (here or in a Read), every later call returns kError at once: nothing waits on a dead port.
  virtual WaitResult WaitForData() = 0;

  // Reads at most `capacity` of the queued bytes without blocking; 0 when none. A read that finds
  // the port gone (a hang-up, the device removed) also gives 0, and the next WaitForData kError.
  virtual std::size_t Read(uint8_t* buffer, std::size_t capacity) = 0;

  // Writes all `count` bytes, waiting as the driver's output queue drains. Gives up when Wake is
  // called or when the write takes longer than 100 ms + 10 ms per byte; false then, and on errors.
  virtual bool Write(const uint8_t* data, std::size_t count) = 0;

  // Hands the driver as much of `data` as it takes right now, without waiting; the number of
  // bytes taken, 0 when the output queue is full, on an error, or where the platform cannot
  // write without waiting (the caller then sends the rest with Write).
  virtual std::size_t TryWrite(const uint8_t* data, std::size_t count) = 0;

  // Releases a blocked WaitForData or Write at once, and every later one. Any thread.
  virtual void Wake() = 0;

  // Safe when closed.
  virtual void Close() = 0;

  virtual bool IsOpen() const = 0;

  // The operating system's own words for the last failure: the Open that failed, or what ended
  // the port (the WaitForData that returned kError, the Read that found the port gone). Empty
  // where the system gave no reason. Read on the thread that saw the failure.
  virtual std::string FailureReason() const = 0;
};

// The backend of this platform, closed.
std::unique_ptr<SerialTransport> CreateSerialTransport();
