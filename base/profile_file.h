#pragma once

#include <optional>
#include <string>
#include <vector>

// INI files with the semantics of the desktop's private-profile functions:
// - section and key names compare case-insensitively;
// - a missing file, section or key gives the caller's default;
// - integers read like the platform: leading blanks, an optional sign, then digits (anything
//   after them is ignored; no digits gives 0);
// - writing replaces the value in place, or appends the key to its section, or appends the
//   section; every other line of the file is kept as it stands.
// Files are read with CR LF, LF or CR-only line ends and written with CR LF. UTF-8 (with or
// without a byte-order mark), UTF-16 with a byte-order mark (what Windows tools save as
// "Unicode") and, for a file without a mark that is no UTF-8, the system's ANSI code page
// (Notepad's "ANSI", Shift_JIS on a Japanese system, base/ansi_text.h) are read; a document is
// written back in the encoding its file had, its mark kept. A settings file is a few kilobytes: a
// file over kMaxProfileFileBytes is refused, so that no file can make the programs hold many times
// its size in memory.

class ProfileDocument {
 public:
  // The encodings a file may come in; the names and values of a document are UTF-8 throughout.
  enum class Encoding { kUtf8, kUtf16Le, kUtf16Be, kAnsi };

  // Reads `path`; false when it cannot be read or is too large (the document is then empty), with
  // the reason in `why` when one is given.
  bool Load(const std::string& path, std::string* why = nullptr);
  // `bytes` as a file holds them: a UTF-16 byte-order mark selects that encoding; bytes without a
  // mark that are no UTF-8 but text of the ANSI code page are read in that.
  static ProfileDocument Parse(const std::string& bytes);
  // The bytes of the file, in the document's encoding. A document of an ANSI file that has come to
  // hold a character the code page lacks is given in UTF-8 (with a byte-order mark), which keeps
  // it; Save refuses such a document instead.
  std::string Serialize() const;
  Encoding FileEncoding() const { return encoding_; }
  // Writes the whole document to a temporary file beside `path` and renames it over `path`, so
  // a failure never leaves a half-written file nor damages the previous one. False also for an
  // ANSI document that its code page cannot hold any more.
  bool Save(const std::string& path) const;

  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& def) const;
  int GetInt(const std::string& section, const std::string& key, int def) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  void SetInt(const std::string& section, const std::string& key, int value);
  bool HasSection(const std::string& section) const;

 private:
  struct Line {
    std::string text;     // the line as read, without its line end
    std::string section;  // for a section header: its name
    std::string key;      // for a key line: its name (trimmed)
    std::string value;    // for a key line: its value (trimmed)
    enum class Kind { kOther, kSection, kKey } kind = Kind::kOther;
  };
  // The text of the lines with CR LF, UTF-8.
  std::string Text() const;

  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::kUtf8;
};

inline constexpr std::size_t kMaxProfileFileBytes = 1 << 20;

// The platform's integer reading of a profile value.
int ProfileIntFromText(const std::string& text);

// One-call forms, each reading (and for writes, rewriting) the file.
int GetProfileInt(const std::string& section, const std::string& key, int def,
                  const std::string& path);
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def, const std::string& path);
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path);
// Writes "%d" of `value`; every failure is absorbed.
void WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& path);
