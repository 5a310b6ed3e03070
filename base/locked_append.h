#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Appends to a log that several processes may append to at once (two stations on one share, a
// script started twice). The whole file is locked exclusively while the caller looks at what it
// holds and its line is written, so lines never interleave and a header is written only once; a
// write that fails part-way is cut back off, so the file holds whole lines only.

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

// Opens `path` (creating it when `create`), locks it, reads its first `headBytes` bytes and asks
// `compose` for the bytes to append; `compose` may refuse the file by returning false with
// `error` set, and may return no bytes at all (a probe). A path that is no regular file is
// refused. The lock waits for another writer's append to end.
AppendResult AppendLocked(
    const std::string& path, bool create, std::size_t headBytes,
    const std::function<bool(const LogHead& head, std::string& bytes, std::string& error)>& compose,
    std::string& error);
