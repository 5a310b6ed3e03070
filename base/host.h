#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What an engine asks of the program around it: timers, the blocking waits, the millisecond
// clock, the paint pump, message boxes and file dialogs. The Qt shells, the console programs and
// the tests (virtual time) each provide one. Every call comes from the thread owning the engine.

enum class MsgButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MsgIcon { kNone, kInformation, kWarning, kError, kQuestion };
// Values as the desktop's message box returns them.
enum class MsgResult { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

struct FileDialogRequest {
  std::string title;
  std::string filter;         // "Description|*.ext|Description|*.*" pairs
  std::string defaultExt;     // without the dot, may be empty
  std::string initialPath;    // proposed file name (may include a folder)
  std::string initialFolder;  // may be empty
};

class Host {
 public:
  virtual ~Host() = default;

  // Starts (or restarts) window timer `id`. Like a window timer it repeats every `ms` until
  // KillTimer(id); each expiry is delivered to the engine's OnTimer(id) by the owner.
  virtual void StartTimer(int id, uint32_t ms) = 0;
  virtual void KillTimer(int id) = 0;
  // The short blocking waits inside exchanges (100 ms, 300 ms).
  virtual void Sleep(uint32_t ms) = 0;
  // A steady millisecond clock truncated to 32 bits (wraps after about 49 days).
  virtual uint32_t Now() = 0;
  // Handles pending repaints only; user input waits.
  virtual void PumpPaint() {}
  virtual MsgResult MessageBox(const std::string& text, const std::string& caption,
                               MsgButtons buttons, MsgIcon icon) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest&) {
    return std::nullopt;
  }
  virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest&) {
    return std::nullopt;
  }
};
