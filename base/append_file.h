#pragma once

#include <memory>
#include <string>
#include <string_view>

// A file that is only ever appended to and must survive the program: every Append goes to the
// system at once (nothing waits in a buffer of this process, so a crash or a kill loses nothing
// that was appended), and Sync puts what was appended on the disk (a power cut loses nothing
// synced). The file is made new: one of that name is never written over.
class AppendFile {
 public:
  AppendFile();
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Makes `path`; false when it exists already or cannot be made.
  bool Create(const std::string& path);
  // False when not open or when not every byte could be written.
  bool Append(std::string_view bytes);
  bool Sync();
  void Close();
  bool IsOpen() const { return impl_ != nullptr; }

 private:
  struct Impl;  // the platform's open file
  std::unique_ptr<Impl> impl_;
};
