#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The one way the programs append to a log: the production log, the frame trace and a run's
// journal. The target follows the output rule of base/output_target.h (links, FIFOs, devices,
// folders and read-only files are refused before anything opens them; the open never blocks).
// Every append locks the whole file, so that lines of several processes (two stations on one
// share, a script started twice) never interleave; it writes at the file's end as it is under
// the lock, goes to the system at once (nothing waits in a buffer of this process), and a write
// that fails part-way is cut back off, so the file holds whole lines only.

// What the file holds when the lock is taken: its size and its first bytes.
struct LogHead {
  uint64_t size = 0;
  std::string start;  // at most the number of bytes asked for
};

enum class AppendResult {
  kDone,     // the bytes are in the file (or there were none to write)
  kMissing,  // the file does not exist and was not to be created
  kFailed,   // `error` says why; the file is as it was
};

// Under the lock: looks at `head` and sets the bytes to append, or refuses the file by returning
// false with `error` set. No bytes at all is a probe.
using LogCompose = std::function<bool(const LogHead& head, std::string& bytes, std::string& error)>;

// A log kept open for many appends (a run's journal).
class LockedAppend {
 public:
  enum class How {
    kExisting,  // only a file that is there
    kAlways,    // made when it is not there
    kNew,       // made new (one of that name is never written over) and its opener's alone:
                // while it is open, others see it in use (LogClaim)
  };

  LockedAppend();
  ~LockedAppend();
  LockedAppend(const LockedAppend&) = delete;
  LockedAppend& operator=(const LockedAppend&) = delete;

  AppendResult Open(const std::string& path, How how, std::string& error);
  // One append under the lock, the file's first `headBytes` bytes read for `compose`; with
  // `sync` the bytes are on the disk before the lock is released (a power cut loses nothing).
  bool Append(std::size_t headBytes, const LogCompose& compose, bool sync, std::string& error);
  bool Append(std::string_view bytes, std::string& error);
  // Puts what was appended on the disk.
  bool Sync();
  void Close();
  bool IsOpen() const { return impl_ != nullptr; }

 private:
  struct Impl;  // the platform's open file
  std::unique_ptr<Impl> impl_;
};

// A claim on a log that its writer keeps for itself (opened How::kNew): while the writer has it
// open, the claim is refused; while the claim is held, no other claim is granted. So a program
// that would report a run's journal and remove it can tell a journal left behind from one that
// is still written, and two programs never take the same one.
class LogClaim {
 public:
  enum class Result {
    kClaimed,  // nobody writes it, and nobody else may claim it until Release
    kInUse,    // its writer has it open, or another claim holds it
    kMissing,  // there is no such file
    kFailed,   // `error` says why
  };

  LogClaim();
  ~LogClaim();
  LogClaim(const LogClaim&) = delete;
  LogClaim& operator=(const LogClaim&) = delete;

  // Never waits for the writer or for another claim.
  Result Claim(const std::string& path, std::string& error);
  void Release();

 private:
  struct Impl;  // the platform's open file
  std::unique_ptr<Impl> impl_;
};

// Opens `path` (creating it when `create`), appends what `compose` gives under the lock, syncs
// and closes: one line of a log that many may write.
AppendResult AppendLocked(const std::string& path, bool create, std::size_t headBytes,
                          const LogCompose& compose, std::string& error);

// Appends `bytes` to `path`, creating the file when it is not there, without waiting for the
// disk (the frame trace). False with `why` set when nothing was appended.
bool AppendToFile(const std::string& path, std::string_view bytes, std::string& why);
