#include "base/profile_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/ansi_text.h"
#include "base/atomic_file.h"
#include "base/edit_integer.h"
#include "base/utf8_text.h"

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr std::size_t kBomSize = 3;
constexpr char kUtf16LeBom[] = "\xFF\xFE";
constexpr char kUtf16BeBom[] = "\xFE\xFF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names compare like the platform's ANSI comparison of ASCII letters; other bytes (UTF-8
// sequences among them) must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A name that would change the file's structure when written (an empty one, a line break, a key
// holding "=" or read back as a comment or a section header, a section holding "]") is never
// written and never found.
bool UsableSection(const std::string& name) {
  return !name.empty() && !HasLineBreak(name) && name.find(']') == std::string::npos;
}
bool UsableKey(const std::string& name) {
  return !name.empty() && name[0] != ';' && name[0] != '[' && !HasLineBreak(name) &&
         name.find('=') == std::string::npos;
}

// The value as written: leading blanks go (they would not survive a read anyway), and a line
// break ends it, so a value can never smuggle further lines into the file.
std::string CleanValue(const std::string& value) {
  std::size_t b = 0;
  while (b < value.size() && IsBlank(value[b])) ++b;
  std::size_t e = value.find_first_of("\r\n", b);
  if (e == std::string::npos) e = value.size();
  return value.substr(b, e - b);
}

bool StartsWithBom(const std::string& s) { return s.compare(0, kBomSize, kBom) == 0; }

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

int ProfileIntFromText(const std::string& text) {
  // A profile value may also begin with CR, LF, VT or FF; from the first other character on it
  // reads like an edit box's number (sign, digits, saturating), and no number reads as 0.
  std::size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n')) ++i;
  return ParseEditInteger(text.substr(i)).value_or(0);
}

ProfileDocument ProfileDocument::Parse(const std::string& bytes) {
  ProfileDocument doc;
  // A UTF-16 file (Notepad's "Unicode") is read as UTF-8 and written back as it came.
  std::string converted;
  if (bytes.compare(0, 2, kUtf16LeBom) == 0 || bytes.compare(0, 2, kUtf16BeBom) == 0) {
    const bool bigEndian = bytes[0] == kUtf16BeBom[0];
    doc.encoding_ = bigEndian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    converted = Utf8FromUtf16Bytes(bytes.substr(2), bigEndian);
  } else if (bytes.compare(0, kBomSize, kBom) != 0 && !IsValidUtf8(bytes) &&
             Utf8FromAnsi(bytes, converted)) {
    // No mark and no UTF-8: a file of the ANSI code page (Notepad's "ANSI", the earlier tools'
    // files). Bytes that are no text of that either are taken as they are.
    doc.encoding_ = Encoding::kAnsi;
  }
  const std::string& text = doc.encoding_ == Encoding::kUtf8 ? bytes : converted;
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR LF, LF and a CR alone (old Macintosh tools) each end a line, as for the platform.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    Line line;
    line.text = text.substr(pos, end - pos);
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    // A byte-order mark is read past but stays in the first line's text, so that writing the
    // file back keeps it (only key lines are ever rewritten, and a key line never comes first).
    std::string body = line.text;
    if (doc.lines_.empty() && StartsWithBom(body)) body.erase(0, kBomSize);
    const std::string trimmed = Trim(body);
    if (!trimmed.empty() && trimmed[0] == '[') {
      const std::size_t close = trimmed.rfind(']');
      if (close != std::string::npos) {
        line.kind = Line::Kind::kSection;
        line.section = Trim(trimmed.substr(1, close - 1));
        inSection = true;
      }
    } else if (inSection && !trimmed.empty() && trimmed[0] != ';') {
      const std::size_t eq = trimmed.find('=');
      if (eq != std::string::npos) {
        std::string key = Trim(trimmed.substr(0, eq));
        if (!key.empty()) {
          line.kind = Line::Kind::kKey;
          line.key = std::move(key);
          line.value = Trim(trimmed.substr(eq + 1));
        }
      }
    }
    doc.lines_.push_back(std::move(line));
  }
  return doc;
}

bool ProfileDocument::Load(const std::string& path, std::string* why) {
  *this = ProfileDocument();
  std::string reason;
  std::string& w = why != nullptr ? *why : reason;
  std::error_code ec;
  const std::filesystem::path p = PathOf(path);
  // Only a regular file (through any links) is read: a FIFO would block and a device such as
  // /dev/zero never ends.
  if (!std::filesystem::is_regular_file(std::filesystem::status(p, ec))) {
    w = path + ": no file to read";
    return false;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    w = path + ": cannot be read";
    return false;
  }
  // Read in pieces and never past the limit, however large the file is (or grows meanwhile).
  std::string text;
  char piece[1 << 16];
  while (text.size() <= kMaxProfileFileBytes && in.read(piece, sizeof piece).gcount() > 0) {
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    w = path + ": cannot be read";
    return false;
  }
  if (text.size() > kMaxProfileFileBytes) {
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    w = path + ": " +
        (ec ? "more than " + std::to_string(kMaxProfileFileBytes) : std::to_string(size)) +
        " bytes, more than a settings file holds (at most 1 MiB, " +
        std::to_string(kMaxProfileFileBytes) + " bytes)";
    return false;
  }
  *this = Parse(text);
  return true;
}

std::string ProfileDocument::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += "\r\n";
  }
  return out;
}

std::string ProfileDocument::Serialize() const {
  std::string out = Text();
  switch (encoding_) {
    case Encoding::kUtf8:
      return out;
    case Encoding::kAnsi: {
      std::string ansi;
      if (AnsiFromUtf8(out, ansi)) return ansi;
      return out.compare(0, kBomSize, kBom) == 0 ? out : kBom + out;
    }
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      break;
  }
  const bool bigEndian = encoding_ == Encoding::kUtf16Be;
  return (bigEndian ? kUtf16BeBom : kUtf16LeBom) + Utf16BytesFromUtf8(out, bigEndian);
}

bool ProfileDocument::Save(const std::string& path) const {
  std::string ansi;
  // An ANSI file is written back as one; a character it cannot hold fails the save, rather than
  // turn into "?" or change the file's encoding under the earlier tools that read it.
  if (encoding_ == Encoding::kAnsi && !AnsiFromUtf8(Text(), ansi)) return false;
  return ReplaceFileAtomically(path, encoding_ == Encoding::kAnsi ? ansi : Serialize());
}

std::optional<std::string> ProfileDocument::Get(const std::string& section,
                                                const std::string& key) const {
  const std::string s = Trim(section);
  const std::string k = Trim(key);
  if (!UsableSection(s) || !UsableKey(k)) return std::nullopt;
  std::size_t i = 0;
  while (i < lines_.size() &&
         !(lines_[i].kind == Line::Kind::kSection && SameName(lines_[i].section, s)))
    ++i;
  if (i == lines_.size()) return std::nullopt;
  for (++i; i < lines_.size() && lines_[i].kind != Line::Kind::kSection; ++i) {
    if (lines_[i].kind != Line::Kind::kKey || !SameName(lines_[i].key, k)) continue;
    const std::string& v = lines_[i].value;
    // Like the platform, one pair of double quotes around the value is not part of it.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
  }
  return std::nullopt;
}

std::string ProfileDocument::GetString(const std::string& section, const std::string& key,
                                       const std::string& def) const {
  return Get(section, key).value_or(def);
}

int ProfileDocument::GetInt(const std::string& section, const std::string& key, int def) const {
  const std::optional<std::string> v = Get(section, key);
  // The platform reads the value as a string with an empty default first, so a key without a
  // value counts as missing.
  if (!v || v->empty()) return def;
  return ProfileIntFromText(*v);
}

void ProfileDocument::Set(const std::string& section, const std::string& key,
                          const std::string& value) {
  const std::string s = Trim(section);
  const std::string k = Trim(key);
  if (!UsableSection(s) || !UsableKey(k)) return;
  const std::string v = CleanValue(value);
  Line keyLine;
  keyLine.kind = Line::Kind::kKey;
  keyLine.key = k;
  keyLine.value = Trim(v);
  keyLine.text = k + "=" + v;

  std::size_t header = 0;
  while (header < lines_.size() &&
         !(lines_[header].kind == Line::Kind::kSection && SameName(lines_[header].section, s)))
    ++header;
  if (header == lines_.size()) {
    Line sectionLine;
    sectionLine.kind = Line::Kind::kSection;
    sectionLine.section = s;
    sectionLine.text = "[" + s + "]";
    lines_.push_back(std::move(sectionLine));
    lines_.push_back(std::move(keyLine));
    return;
  }

  // A new key goes after the section's last key line, so comments and blank lines that end the
  // section stay in front of the next one.
  std::size_t insertAt = header + 1;
  for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Kind::kSection;
       ++i) {
    if (lines_[i].kind != Line::Kind::kKey) continue;
    if (SameName(lines_[i].key, k)) {
      // The key keeps the spelling it has in the file.
      lines_[i].text = lines_[i].key + "=" + v;
      lines_[i].value = keyLine.value;
      return;
    }
    insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(keyLine));
}

void ProfileDocument::SetInt(const std::string& section, const std::string& key, int value) {
  Set(section, key, std::to_string(value));
}

bool ProfileDocument::HasSection(const std::string& section) const {
  const std::string s = Trim(section);
  for (const Line& line : lines_) {
    if (line.kind == Line::Kind::kSection && SameName(line.section, s)) return true;
  }
  return false;
}

int GetProfileInt(const std::string& section, const std::string& key, int def,
                  const std::string& path) {
  ProfileDocument doc;
  if (!doc.Load(path)) return def;
  return doc.GetInt(section, key, def);
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def, const std::string& path) {
  ProfileDocument doc;
  if (!doc.Load(path)) return def;
  return doc.GetString(section, key, def);
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path) {
  if (!UsableSection(Trim(section)) || !UsableKey(Trim(key))) return false;
  ProfileDocument doc;
  if (!doc.Load(path)) {
    // Only a missing file starts a new one; a file that exists but cannot be read must not be
    // replaced by a document that lost its contents.
    std::error_code ec;
    if (std::filesystem::exists(PathOf(path), ec) || ec) return false;
  }
  doc.Set(section, key, value);
  return doc.Save(path);
}

void WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& path) {
  WriteProfileString(section, key, std::to_string(value), path);
}
