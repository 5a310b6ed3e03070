// What every platform's locked append shares: the one-shot appends over the open log.
#include "base/locked_append.h"

// Needs no head, so it asks for 0 bytes; empty `bytes` still take the lock but write nothing and
// succeed. Unsynced: Sync() does that.
bool LockedAppend::Append(std::string_view bytes, std::string& error) {
  return Append(
      0,
      [bytes](const LogHead&, std::string& out, std::string&) {
        out.assign(bytes);
        return true;
      },
      false, error);
}

AppendResult AppendLocked(const std::string& path, bool create, std::size_t headBytes,
                          const LogCompose& compose, std::string& error) {
  LockedAppend log;
  const AppendResult opened =
      log.Open(path, create ? LockedAppend::How::kAlways : LockedAppend::How::kExisting, error);
  // kMissing can come back only without `create`, and leaves `error` unset.
  if (opened != AppendResult::kDone) return opened;
  return log.Append(headBytes, compose, true, error) ? AppendResult::kDone : AppendResult::kFailed;
}

bool AppendToFile(const std::string& path, std::string_view bytes, std::string& why) {
  LockedAppend log;
  // After a failed open the append is skipped, so `why` keeps the open's reason.
  return log.Open(path, LockedAppend::How::kAlways, why) == AppendResult::kDone &&
         log.Append(bytes, why);
}
