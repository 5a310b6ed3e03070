#include "monitor/engine/record_log.h"

#include <climits>
#include <type_traits>

#include "base/scratch_file.h"

// Records go to the file as their bytes: the file lives only as long as this process.
static_assert(std::is_trivially_copyable_v<CycleRecord>);

void RecordLog::FileCloser::operator()(std::FILE* f) const { std::fclose(f); }

RecordLog::RecordLog() { memory_.reserve(kBlock); }

RecordLog::~RecordLog() = default;

void RecordLog::Append(const CycleRecord& record) {
  memory_.push_back(record);
  if (memory_.size() >= kBlock && !fileFailed_) Spill();
}

void RecordLog::Clear() {
  file_.reset();
  fileFailed_ = false;
  spilled_ = 0;
  memory_.clear();
  memory_.shrink_to_fit();
  memory_.reserve(kBlock);
}

void RecordLog::Spill() {
  if (!file_) {
    file_.reset(OpenScratchFile());
    if (!file_) {
      fileFailed_ = true;
      return;
    }
  }
  constexpr std::size_t kSize = sizeof(CycleRecord);
  // Offsets go through fseek's long (32 bits on Windows): past that the rest stays in memory.
  if ((spilled_ + memory_.size()) * kSize > static_cast<std::size_t>(LONG_MAX)) {
    fileFailed_ = true;
    return;
  }
  // Always append right after the records known to be in the file: a short write earlier leaves
  // nothing behind that a read could take for a record.
  if (std::fseek(file_.get(), static_cast<long>(spilled_ * kSize), SEEK_SET) != 0) {
    fileFailed_ = true;
    return;
  }
  const std::size_t written = std::fwrite(memory_.data(), kSize, memory_.size(), file_.get());
  const bool flushed = std::fflush(file_.get()) == 0;
  if (written != memory_.size() || !flushed) {
    // What may not have reached the file stays in memory, and so do all later records.
    fileFailed_ = true;
    return;
  }
  spilled_ += written;
  memory_.clear();
}

CycleRecord RecordLog::operator[](std::size_t i) const {
  if (i >= spilled_) return i - spilled_ < memory_.size() ? memory_[i - spilled_] : CycleRecord{};
  CycleRecord r{};
  constexpr std::size_t kSize = sizeof(CycleRecord);
  if (std::fseek(file_.get(), static_cast<long>(i * kSize), SEEK_SET) != 0 ||
      std::fread(&r, kSize, 1, file_.get()) != 1) {
    return CycleRecord{};
  }
  return r;
}

bool RecordLog::ForEach(const std::function<void(const CycleRecord&)>& fn) const {
  if (spilled_ > 0) {
    if (std::fseek(file_.get(), 0, SEEK_SET) != 0) return false;
    std::vector<CycleRecord> block(kBlock);
    for (std::size_t done = 0; done < spilled_;) {
      const std::size_t want = spilled_ - done < kBlock ? spilled_ - done : kBlock;
      const std::size_t got = std::fread(block.data(), sizeof(CycleRecord), want, file_.get());
      for (std::size_t j = 0; j < got; ++j) fn(block[j]);
      if (got != want) return false;
      done += got;
    }
  }
  for (const CycleRecord& r : memory_) fn(r);
  return true;
}
