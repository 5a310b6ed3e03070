#pragma once

#include <string>

// Where the link writes its frame trace while corvane-cmd runs: the folder the user named (kept
// afterwards), or a fresh folder under the system's temporary directory (removed afterwards).
// The trace is how the raw text of every received line, bad lines included, reaches the output.
class TraceFolder {
 public:
  explicit TraceFolder(const std::string& userFolder);
  ~TraceFolder();
  TraceFolder(const TraceFolder&) = delete;
  TraceFolder& operator=(const TraceFolder&) = delete;

  // Empty when no folder could be made; the received lines are then rebuilt from their bytes.
  const std::string& Folder() const { return folder_; }
  // The trace file's whole text so far (empty when it does not exist).
  std::string ReadTrace() const;

 private:
  std::string folder_;
  bool temporary_ = false;
};
