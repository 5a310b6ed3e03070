// The profile (INI) file: any text parses; writing it back and reading it again gives the same
// answers; keys set through the writer read back as written, survive a write and a new read, and
// leave every other key as it was.
//
// Input: a selector byte, then names and values for a few writes, then the file text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "fuzz/fuzz_input.h"

namespace {

// Names the programs use, with case changes, and names made from the input.
const char* const kSections[] = {"BASE",      "com",        "Common", "READ", "WRITE",
                                 "INVENTORY", "CHANGE_COM", "ID",     "RF",   "ISO",
                                 "ISO2",      "HOST",       "ETC",    "DEBUG"};
const char* const kKeys[] = {"VERSION", "INIT_VER", "ID",   "name",       "SPEED",
                             "DATA",    "PARITY",   "STOP", "TEST_COUNT", "NEXT_WAIT",
                             "ENABLE",  "TIMEOUT",  "LOG"};

std::string Name(FuzzInput& in, const char* const* table, std::size_t count) {
  if (in.Flag()) return table[in.Below(static_cast<unsigned>(count))];
  return in.Text(in.Below(12));
}

// The names a writer accepts and a reader finds again: not empty after trimming, and without
// the characters that would change the file's structure.
bool Trimmed(const std::string& s) {
  return !s.empty() && s.front() != ' ' && s.front() != '\t' && s.back() != ' ' &&
         s.back() != '\t' && s.find_first_of("\r\n\v\f") == std::string::npos;
}
bool PlainSection(const std::string& s) { return Trimmed(s) && s.find(']') == std::string::npos; }
bool PlainKey(const std::string& k) {
  // A key starting with ";" or "[" would read back as a comment or a section header.
  return Trimmed(k) && k.find('=') == std::string::npos && k.front() != ';' && k.front() != '[';
}
// What a value reads back as: leading blanks go, a line break ends it, trailing blanks go, and
// one pair of double quotes around it is not part of it.
std::string ReadBack(const std::string& v) {
  std::size_t b = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (b < v.size() && blank(v[b])) ++b;
  std::size_t e = v.find_first_of("\r\n", b);
  if (e == std::string::npos) e = v.size();
  while (e > b && blank(v[e - 1])) --e;
  std::string out = v.substr(b, e - b);
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"')
    out = out.substr(1, out.size() - 2);
  return out;
}

struct Probe {
  std::string section, key;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  struct Write {
    std::string section, key, value;
  };
  std::vector<Write> writes(in.Below(4));
  for (Write& w : writes) {
    w.section = Name(in, kSections, std::size(kSections));
    w.key = Name(in, kKeys, std::size(kKeys));
    w.value = in.Flag() ? std::to_string(static_cast<int16_t>(in.U16())) : in.Text(in.Below(24));
  }
  std::vector<Probe> probes;
  for (const char* s : kSections) {
    for (const char* k : kKeys) probes.push_back({s, k});
  }
  for (const Write& w : writes) probes.push_back({w.section, w.key});
  const std::string text = in.Rest();

  ProfileDocument doc = ProfileDocument::Parse(text);
  const std::string once = doc.Serialize();
  const ProfileDocument again = ProfileDocument::Parse(once);
  // Writing back changes nothing but the line ends, and reading that gives the same answers.
  FUZZ_CHECK(again.Serialize() == once);
  for (const Probe& p : probes) {
    FUZZ_CHECK(doc.Get(p.section, p.key) == again.Get(p.section, p.key));
    FUZZ_CHECK(doc.GetInt(p.section, p.key, -7) == again.GetInt(p.section, p.key, -7));
    FUZZ_CHECK(doc.HasSection(p.section) == again.HasSection(p.section));
  }

  for (const Write& w : writes) {
    if (!PlainSection(w.section) || !PlainKey(w.key)) {
      // Names the programs never use: the document only has to stay whole. (A key that starts
      // with ";" or "[" is written, but reads back as a comment or a section header.)
      doc.Set(w.section, w.key, w.value);
      doc = ProfileDocument::Parse(doc.Serialize());
      continue;
    }
    std::vector<std::optional<std::string>> before;
    for (const Probe& p : probes) before.push_back(doc.Get(p.section, p.key));
    doc.Set(w.section, w.key, w.value);
    const ProfileDocument reread = ProfileDocument::Parse(doc.Serialize());
    const std::optional<std::string> got = reread.Get(w.section, w.key);
    FUZZ_CHECK(got.has_value());
    FUZZ_CHECK(*got == ReadBack(w.value));
    FUZZ_CHECK(doc.Get(w.section, w.key) == got);
    // Every other key reads as before.
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const Probe& p = probes[i];
      const ProfileDocument probe =
          ProfileDocument::Parse("[" + w.section + "]\r\n" + w.key + "=1");
      const bool same = probe.Get(p.section, p.key).has_value();
      if (same) continue;
      if (std::getenv("FUZZ_TRACE") && reread.Get(p.section, p.key) != before[i]) {
        std::fprintf(stderr, "wrote [%s] %s=%s; [%s] %s was %s, now %s\ndocument:\n%s\n",
                     w.section.c_str(), w.key.c_str(), w.value.c_str(), p.section.c_str(),
                     p.key.c_str(), before[i].value_or("(none)").c_str(),
                     reread.Get(p.section, p.key).value_or("(none)").c_str(),
                     doc.Serialize().c_str());
      }
      FUZZ_CHECK(reread.Get(p.section, p.key) == before[i]);
    }
    doc = reread;
  }
  return 0;
}
