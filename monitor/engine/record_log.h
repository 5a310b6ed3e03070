#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "monitor/engine/cycle_record.h"

// The cycle records of a run in the order they were made. The newest block stays in memory; each
// full block is written out to an unnamed temporary file (removed by the system when it is closed,
// also after a crash), so that a run of any length holds the same small amount in memory. When
// no temporary file can be made or written (no temporary folder, a full disk), records simply stay
// in memory: nothing is lost.
class RecordLog {
 public:
  static constexpr std::size_t kBlock = 4096;

  RecordLog();
  ~RecordLog();
  RecordLog(const RecordLog&) = delete;
  RecordLog& operator=(const RecordLog&) = delete;

  void Append(const CycleRecord& record);
  void Clear();

  std::size_t size() const { return spilled_ + memory_.size(); }
  bool empty() const { return size() == 0; }

  // Record i (0-based, i < size()); a default record if a written-out block cannot be read back.
  CycleRecord operator[](std::size_t i) const;

  // Calls `fn` for every record in order. False when written-out records could not be read back
  // (the records met before are delivered; the log itself is unchanged).
  bool ForEach(const std::function<void(const CycleRecord&)>& fn) const;

  // Records held in memory at the moment (for the memory figures).
  std::size_t InMemory() const { return memory_.size(); }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const;
  };

  void Spill();

  std::unique_ptr<std::FILE, FileCloser> file_;
  bool fileFailed_ = false;  // a temporary file could not be made or written: keep in memory
  std::size_t spilled_ = 0;  // records in the file, all before those in memory
  std::vector<CycleRecord> memory_;
};
