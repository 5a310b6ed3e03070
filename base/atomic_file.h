#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`: the
// target is replaced whole or not at all, so a failure (full disk, missing folder, crash) never
// leaves a half-written file nor damages the previous one. False on any failure.
// The target follows the output rule of base/output_target.h: a symbolic link is written through
// where it may be followed (the file it ends at is replaced and the link stays); a folder, a FIFO,
// a device, and a file the user may not write are refused without being touched, although the
// folder's permissions alone would let the rename replace a file.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// Removes the temporary file of every writer that has neither committed nor been destroyed yet.
// Safe in a signal handler: a program that ends on a signal calls it first, so that even a write
// cut short that way leaves no temporary file behind.
void RemoveTemporaryFilesNow();

// The same guarantee for a file written in pieces, so that a large file never has to be held in
// memory whole: nothing changes at `path` until Commit() succeeds, and a writer destroyed without
// a successful Commit() removes its temporary file. Writes are buffered.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once opening or any write has failed; later writes are then ignored.
  bool Write(std::string_view bytes);
  // Flushes, syncs and puts the file in place. False on any failure, earlier ones included.
  bool Commit();
  bool ok() const { return ok_; }
  // Why the target was refused or no temporary file could be made; empty otherwise.
  const std::string& Why() const { return why_; }

 private:
  struct Impl;  // the platform's open temporary file
  static constexpr std::size_t kBuffer = 1 << 16;

  // Writes every byte to the temporary file (the platform's part).
  bool WriteOut(std::string_view bytes);

  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  std::string why_;
  std::string buffer_;
};
