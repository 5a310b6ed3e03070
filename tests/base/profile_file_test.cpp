#include "base/profile_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "base/utf8_text.h"
#include "tests/base/temp_folder.h"

namespace {

const char kSettings[] =
    "; settings of the test bench\r\n"
    "ORPHAN=before any section\r\n"
    "[COM]\r\n"
    "  NAME = COM3 \t\r\n"
    "Speed=9600\r\n"
    ";SPEED=1200\r\n"
    "\r\n"
    "[Base]\r\n"
    "VERSION=127\r\n"
    "QUOTED=\"  a b  \"\r\n"
    "HALF=\"abc\r\n"
    "EMPTY=\r\n"
    "EQUALS=a=b\r\n"
    "  [ spaced ]  \r\n"
    "k=v\r\n"
    "[\xC3\x9Cn\xC3\xAF"
    "code]\r\n"
    "\xC3\x84Key=1\r\n";

TEST(ProfileDocumentTest, LooksUpNamesWithoutRegardToAsciiCase) {
  const ProfileDocument doc = ProfileDocument::Parse(kSettings);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"COM", "NAME", "COM3"},
      {"com", "name", "COM3"},
      {"Com", "SPEED", "9600"},
      {" COM ", " speed ", "9600"},   // names are trimmed like the ones in the file
      {"BASE", "QUOTED", "  a b  "},  // one pair of quotes goes, the blanks inside stay
      {"base", "HALF", "\"abc"},      // an unpaired quote stays
      {"BASE", "EMPTY", ""},          // present and empty, not the default
      {"BASE", "EQUALS", "a=b"},      // the first "=" ends the key
      {"SPACED", "K", "v"},
      // UTF-8 names: ASCII letters fold, the other bytes must match exactly.
      {"\xC3\x9Cn\xC3\xAF"
       "code",
       "\xC3\x84key", "1"},
      {"\xC3\x9CN\xC3\xAF"
       "CODE",
       "\xC3\x84KEY", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(doc.GetString(c.section, c.key, "default"), c.expected);
  }
}

TEST(ProfileDocumentTest, MissingNamesGiveTheDefault) {
  const ProfileDocument doc = ProfileDocument::Parse(kSettings);
  struct Case {
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {"COM", "PARITY"},   // missing key
      {"READ", "NAME"},    // missing section
      {"COM", "VERSION"},  // key of another section
      {"COM", ";SPEED"},   // a comment line is no key
      {"", "ORPHAN"},      // keys before the first section belong to none
      {"\xC3\xBCN\xC3\xAF"
       "CODE",
       "\xC3\x84KEY"},  // non-ASCII letters do not fold
      {"COM", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(doc.Get(c.section, c.key), std::nullopt);
    EXPECT_EQ(doc.GetString(c.section, c.key, "dflt"), "dflt");
    EXPECT_EQ(doc.GetInt(c.section, c.key, -3), -3);
  }
  EXPECT_TRUE(doc.HasSection("base"));
  EXPECT_TRUE(doc.HasSection("Spaced"));
  EXPECT_FALSE(doc.HasSection("READ"));
}

TEST(ProfileIntTest, ReadsLikeThePlatform) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"12", 12},
      {" 12", 12},
      {"\t 42", 42},
      {"-5", -5},
      {"+7", 7},
      {"12abc", 12},
      {"1 2", 1},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      // Too large for an int: the nearest value, never a wrapped one.
      {"2147483648", INT_MAX},
      {"99999999999999999999999999", INT_MAX},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProfileIntFromText(c.text), c.expected);
  }
}

TEST(ProfileDocumentTest, GetIntReadsTheValue) {
  const ProfileDocument doc = ProfileDocument::Parse(
      "[A]\r\n"
      "N= -12 \r\n"
      "Q=\"34\"\r\n"
      "T=abc\r\n"
      "E=\r\n");
  EXPECT_EQ(doc.GetInt("a", "n", 99), -12);
  EXPECT_EQ(doc.GetInt("A", "Q", 99), 34);
  EXPECT_EQ(doc.GetInt("A", "T", 99), 0);   // not a number
  EXPECT_EQ(doc.GetInt("A", "E", 99), 99);  // no value: read as missing
  EXPECT_EQ(doc.GetInt("A", "X", 99), 99);
}

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST(ProfileDocumentTest, WritesInPlaceOrAppendsAndKeepsEverythingElse) {
  const WriteCase cases[] = {
      {"replace in place, every other byte kept",
       "; head\r\n"
       "[COM]\r\n"
       "  Name = COM3 \r\n"
       "SPEED = 9600\r\n"
       "\r\n"
       "[Unknown]\r\n"
       "x  =  y\r\n",
       "com", "NAME", "COM7",
       "; head\r\n"
       "[COM]\r\n"
       "Name=COM7\r\n"
       "SPEED = 9600\r\n"
       "\r\n"
       "[Unknown]\r\n"
       "x  =  y\r\n"},
      {"append after the section's last key, before comments and blank lines",
       "[A]\r\nx=1\r\n; about B\r\n\r\n[B]\r\nz=3\r\n", "a", "y", "2",
       "[A]\r\nx=1\r\ny=2\r\n; about B\r\n\r\n[B]\r\nz=3\r\n"},
      {"append to a section without keys", "[A]\r\n\r\n[B]\r\n", "A", "y", "2",
       "[A]\r\ny=2\r\n\r\n[B]\r\n"},
      {"append to the last section", "[A]\r\nx=1\r\n\r\n", "A", "y", "2",
       "[A]\r\nx=1\r\ny=2\r\n\r\n"},
      {"append a section", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"empty file", "", "BASE", "VERSION", "127", "[BASE]\r\nVERSION=127\r\n"},
      {"LF input is written back with CR LF", "[A]\nx=1\n\n# other\n", "A", "x", "2",
       "[A]\r\nx=2\r\n\r\n# other\r\n"},
      {"no line end on the last line", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"first of duplicate keys is replaced", "[A]\r\nx=1\r\nX=2\r\n", "A", "x", "9",
       "[A]\r\nx=9\r\nX=2\r\n"},
      {"first of duplicate sections takes the write", "[A]\r\nx=1\r\n[a]\r\nx=3\r\ny=4\r\n", "A",
       "y", "5", "[A]\r\nx=1\r\ny=5\r\n[a]\r\nx=3\r\ny=4\r\n"},
      {"a byte-order mark is kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2",
       "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
      {"a line break ends the value", "[A]\r\n", "A", "x", "5\r\n[EVIL]\r\ny=6", "[A]\r\nx=5\r\n"},
      {"leading blanks of the value go", "[A]\r\n", "A", "x", "  5 ", "[A]\r\nx=5 \r\n"},
      {"a key with '=' is not written", "[A]\r\n", "A", "x=y", "1", "[A]\r\n"},
      {"a section with ']' is not written", "[A]\r\n", "A]x", "k", "1", "[A]\r\n"},
      {"an empty key is not written", "[A]\r\n", "A", " ", "1", "[A]\r\n"},
      {"a key read back as a comment is not written", "[A]\r\n", "A", ";x", "1", "[A]\r\n"},
      {"a key read back as a section is not written", "[A]\r\n", "A", "[B]", "1", "[A]\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileDocument doc = ProfileDocument::Parse(c.before);
    doc.Set(c.section, c.key, c.value);
    EXPECT_EQ(doc.Serialize(), c.after);
  }
}

TEST(ProfileDocumentTest, FirstDuplicateWinsForReading) {
  const ProfileDocument doc =
      ProfileDocument::Parse("[A]\r\nx=1\r\nx=2\r\n[B]\r\n[a]\r\nx=3\r\ny=4\r\n");
  EXPECT_EQ(doc.GetInt("A", "x", 0), 1);
  // Only the first section of a name is searched, as the platform does.
  EXPECT_EQ(doc.GetInt("A", "y", 0), 0);
}

TEST(ProfileDocumentTest, WrittenValuesReadBack) {
  ProfileDocument doc;
  doc.Set("COM", "NAME", "COM3");
  doc.SetInt("COM", "SPEED", 115200);
  doc.SetInt("BASE", "ID", -1);
  doc.SetInt("BASE", "MIN", INT_MIN);
  doc.Set("COM", "NAME", "COM4");
  const ProfileDocument again = ProfileDocument::Parse(doc.Serialize());
  EXPECT_EQ(again.GetString("com", "name", ""), "COM4");
  EXPECT_EQ(again.GetInt("COM", "SPEED", 0), 115200);
  EXPECT_EQ(again.GetInt("BASE", "ID", 0), -1);
  EXPECT_EQ(again.GetInt("BASE", "MIN", 0), INT_MIN);
  EXPECT_EQ(doc.Serialize(), "[COM]\r\nNAME=COM4\r\nSPEED=115200\r\n[BASE]\r\nID=-1\r\nMIN=" +
                                 std::to_string(INT_MIN) + "\r\n");
}

TEST(ProfileDocumentTest, SurvivesJunkAndHugeLines) {
  std::string junk = "[A]\r\n";
  junk += std::string("x=") + std::string(100000, '7') + "\r\n";
  junk += std::string("\0\x01\xFF\xFE=\x80\r\n", 8);
  junk += "lone\rcarriage=return\r\n";
  junk += "[" + std::string(100000, 'S') + "]\r\n";
  junk += "[unclosed\r\n";
  junk += "k=v";
  const ProfileDocument doc = ProfileDocument::Parse(junk);
  EXPECT_EQ(doc.GetInt("A", "x", 5), INT_MAX);
  EXPECT_EQ(doc.GetString(std::string(100000, 's'), "k", ""), "v");
  // A CR alone ends a line, as for the platform.
  EXPECT_EQ(doc.GetString("A", "carriage", ""), "return");
  // Every line comes back as it was, each now ending with CR LF.
  std::string lines = junk + "\r\n";
  lines.replace(lines.find("lone\r"), 5, "lone\r\n");
  EXPECT_EQ(doc.Serialize(), lines);

  ProfileDocument edited = doc;
  edited.Set("A", "x", "1");
  const std::string out = edited.Serialize();
  EXPECT_EQ(out.substr(0, 10), "[A]\r\nx=1\r\n");
  EXPECT_EQ(out.substr(10), lines.substr(5 + 2 + 100000 + 2));
}

class ProfileFileTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(ProfileFileTest, WriteCreatesTheFileAndReadsBack) {
  const std::string path = folder_.File("TAGSCOPE.ini");
  EXPECT_TRUE(WriteProfileString("COM", "NAME", "COM3", path));
  EXPECT_TRUE(WriteProfileString("BASE", "VERSION", "127", path));
  EXPECT_TRUE(WriteProfileString("com", "SPEED", "9600", path));
  EXPECT_EQ(ReadBytes(path), "[COM]\r\nNAME=COM3\r\nSPEED=9600\r\n[BASE]\r\nVERSION=127\r\n");
  EXPECT_EQ(GetProfileString("Com", "name", "", path), "COM3");
  EXPECT_EQ(GetProfileInt("base", "version", 0, path), 127);
  EXPECT_EQ(GetProfileInt("base", "missing", 42, path), 42);
  EXPECT_EQ(folder_.Listing(), "TAGSCOPE.ini;");  // no temporary file left behind
}

TEST_F(ProfileFileTest, WriteKeepsTheRestOfAnExistingFile) {
  const std::string path = folder_.File("debug.ini");
  WriteBytes(path, "\xEF\xBB\xBF; switches\n[DEBUG]\nLOG=0\nPATH=C:\\logs\n\n[OTHER]\nA=1\n");
  EXPECT_EQ(GetProfileInt("debug", "log", 5, path), 0);
  EXPECT_EQ(GetProfileString("DEBUG", "PATH", "", path), "C:\\logs");
  EXPECT_TRUE(WriteProfileString("DEBUG", "LOG", "1", path));
  EXPECT_EQ(
      ReadBytes(path),
      "\xEF\xBB\xBF; switches\r\n[DEBUG]\r\nLOG=1\r\nPATH=C:\\logs\r\n\r\n[OTHER]\r\nA=1\r\n");
}

TEST_F(ProfileFileTest, MissingFileGivesDefaults) {
  const std::string path = folder_.File("absent.ini");
  ProfileDocument doc;
  doc.Set("A", "x", "1");
  EXPECT_FALSE(doc.Load(path));
  EXPECT_EQ(doc.Serialize(), "");  // emptied by the failed load
  EXPECT_EQ(GetProfileInt("A", "x", 7, path), 7);
  EXPECT_EQ(GetProfileString("A", "x", "d", path), "d");
  EXPECT_FALSE(doc.Load(folder_.path().string()));  // a folder is not a file
  EXPECT_EQ(GetProfileInt("A", "x", 7, folder_.path().string()), 7);
}

TEST_F(ProfileFileTest, SaveIntoMissingFolderFailsAndCreatesNothing) {
  ProfileDocument doc = ProfileDocument::Parse("[A]\r\nx=1\r\n");
  const std::filesystem::path missing = folder_.path() / "no" / "such";
  EXPECT_FALSE(doc.Save((missing / "a.ini").string()));
  EXPECT_FALSE(WriteProfileString("A", "x", "2", (missing / "a.ini").string()));
  EXPECT_EQ(folder_.Listing(), "");
}

TEST_F(ProfileFileTest, SaveBelowAFileFails) {
  // A parent that is a file refuses even a privileged user.
  const std::string blocker = folder_.File("blocker");
  WriteBytes(blocker, "keep");
  ProfileDocument doc = ProfileDocument::Parse("[A]\r\nx=1\r\n");
  EXPECT_FALSE(doc.Save(blocker + "/a.ini"));
  EXPECT_EQ(ReadBytes(blocker), "keep");
  EXPECT_EQ(folder_.Listing(), "blocker;");
}

TEST_F(ProfileFileTest, FailedReplaceLeavesTargetAndRemovesTemporary) {
  // The target is a folder holding a file: the final rename must fail after the temporary file
  // was written, and that file must not stay behind.
  const std::filesystem::path target = folder_.path() / "target.ini";
  std::filesystem::create_directories(target);
  WriteBytes((target / "inside").string(), "x");
  ProfileDocument doc = ProfileDocument::Parse("[A]\r\nx=1\r\n");
  EXPECT_FALSE(doc.Save(target.string()));
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(ReadBytes((target / "inside").string()), "x");
  EXPECT_EQ(folder_.Listing(), "target.ini;");
  // Nor does the one-call form treat the unreadable target as a new file.
  EXPECT_FALSE(WriteProfileString("A", "x", "2", target.string()));
  EXPECT_EQ(folder_.Listing(), "target.ini;");
}

TEST_F(ProfileFileTest, SaveReplacesTheWholeFile) {
  const std::string path = folder_.File("round.ini");
  WriteBytes(path, std::string(5000, ';') + "\n[A]\nx=1\n");
  ProfileDocument doc;
  ASSERT_TRUE(doc.Load(path));
  doc.SetInt("A", "x", 2);
  doc.SetInt("B", "y", 3);
  ASSERT_TRUE(doc.Save(path));
  EXPECT_EQ(ReadBytes(path), std::string(5000, ';') + "\r\n[A]\r\nx=2\r\n[B]\r\ny=3\r\n");
  ProfileDocument back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.Serialize(), doc.Serialize());
  EXPECT_EQ(folder_.Listing(), "round.ini;");
}

// A settings file is a few kilobytes. One over 1 MiB (a 100 MB file of short lines would cost
// gigabytes as lines) is refused with its size, reads as missing, and is never replaced by a
// save; one of exactly 1 MiB is read.
TEST_F(ProfileFileTest, FilesOverTheSizeLimitAreRefusedWithTheirSize) {
  const std::string big = folder_.File("big.ini");
  std::string lines = "[A]\nx=1\n";
  lines += std::string(kMaxProfileFileBytes - lines.size(), '\n');
  WriteBytes(big, lines);
  ProfileDocument doc;
  std::string why;
  EXPECT_TRUE(doc.Load(big, &why)) << why;
  EXPECT_EQ(doc.GetInt("A", "x", 0), 1);

  WriteBytes(big, lines + "\n");
  EXPECT_FALSE(doc.Load(big, &why));
  EXPECT_EQ(why, big +
                     ": 1048577 bytes, more than a settings file holds (at most 1 MiB, 1048576 "
                     "bytes)");
  EXPECT_FALSE(doc.HasSection("A"));
  EXPECT_EQ(GetProfileInt("A", "x", 7, big), 7);
  EXPECT_FALSE(WriteProfileString("A", "x", "2", big));
  EXPECT_EQ(std::filesystem::file_size(big), kMaxProfileFileBytes + 1);
  EXPECT_EQ(folder_.Listing(), "big.ini;");
}

// Files that Windows tools write: Notepad's "Unicode" (UTF-16 with a byte-order mark, either
// byte order) and CR-only line ends. Each reads like its UTF-8 CR LF twin, and a save writes
// the file back in the encoding it had (line ends become CR LF).
TEST_F(ProfileFileTest, ReadsAndWritesBackFilesOfWindowsTools) {
  const std::string utf8 =
      "; \xE8\xA8\xAD\xE5\xAE\x9A\r\n[COM]\r\nNAME=\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88"
      "\xF0\x9F\x98\x80\r\n[BASE]\r\nVERSION=127\r\n";
  const auto utf16 = [](const std::string& text, bool bigEndian) {
    return std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf16BytesFromUtf8(text, bigEndian);
  };
  const auto crOnly = [](std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\r\n") == 0) ++i;  // the CR stays, the LF goes
      out += text[i];
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    ProfileDocument::Encoding encoding;
    std::string written;  // after setting [BASE] ID=7
  };
  const std::string after = utf8 + "ID=7\r\n";
  const Case cases[] = {
      {"UTF-16LE", utf16(utf8, false), ProfileDocument::Encoding::kUtf16Le, utf16(after, false)},
      {"UTF-16BE", utf16(utf8, true), ProfileDocument::Encoding::kUtf16Be, utf16(after, true)},
      {"UTF-16LE, CR only", utf16(crOnly(utf8), false), ProfileDocument::Encoding::kUtf16Le,
       utf16(after, false)},
      {"CR only", crOnly(utf8), ProfileDocument::Encoding::kUtf8, after},
      {"UTF-8 BOM, CR only", "\xEF\xBB\xBF" + crOnly(utf8), ProfileDocument::Encoding::kUtf8,
       "\xEF\xBB\xBF" + after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("windows.ini");
    WriteBytes(path, c.bytes);
    ProfileDocument doc;
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(doc.FileEncoding(), c.encoding);
    EXPECT_EQ(doc.GetString("COM", "NAME", ""),
              "\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88\xF0\x9F\x98\x80");
    EXPECT_EQ(doc.GetInt("BASE", "VERSION", 0), 127);
    EXPECT_EQ(GetProfileInt("BASE", "VERSION", 0, path), 127);
    EXPECT_TRUE(WriteProfileString("BASE", "ID", "7", path));
    EXPECT_EQ(ReadBytes(path), c.written);
    EXPECT_EQ(GetProfileString("com", "name", "", path), doc.GetString("COM", "NAME", ""));
  }
}

TEST(ProfileDocumentTest, BrokenUtf16StaysAFileThatReadsBackTheSame) {
  // An unpaired surrogate, and an odd last byte: the text reads with U+FFFD in their place and
  // writes back to bytes that read the same again.
  const std::string bytes = std::string("\xFF\xFE[\0A\0]\0\n\0x\0=\0\x00\xD8\n\0", 16) + "z";
  const ProfileDocument doc = ProfileDocument::Parse(bytes);
  EXPECT_EQ(doc.GetString("A", "x", ""), "\xEF\xBF\xBD");
  const ProfileDocument again = ProfileDocument::Parse(doc.Serialize());
  EXPECT_EQ(again.Serialize(), doc.Serialize());
  EXPECT_EQ(again.FileEncoding(), ProfileDocument::Encoding::kUtf16Le);
}

}  // namespace
