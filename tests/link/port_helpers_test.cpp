/*
 * Checks small helpers that need no serial port: the position lists behind the line settings, the
 * ordering of port names, the folder check, version formatting and integers written to a profile
 * file. The tests call the helpers directly and share no state. Those that touch the disk build a
 * randomly named folder below the test temp directory and remove it at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/folder_check.h"
#include "base/product_version.h"
#include "base/profile_file.h"
#include "link/port_discovery.h"
#include "protocol/line_lists.h"

namespace {

namespace fs = std::filesystem;

TEST(LineSettingsLists, PositionsValuesAndTexts) {
  struct Baud {
    int position;
    uint32_t baud;
    const char* text;
  };
  for (const Baud& b :
       {Baud{0, 600, "600"}, Baud{1, 1200, "1,200"}, Baud{4, 9600, "9,600"},
        Baud{7, 57600, "57,600"}, Baud{8, 115200, "115,200"}, Baud{9, 230400, "230,400"}}) {
    SCOPED_TRACE(b.position);
    EXPECT_EQ(BaudAt(b.position), b.baud);
    EXPECT_EQ(BaudText(b.position), b.text);
    EXPECT_EQ(BaudIndex(b.baud), b.position);
  }
  // Out of range: 115,200 bit/s, 8 data bits, no parity, one stop bit.
  for (int position : {-1, 10, 99}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(BaudAt(position), 115200u);
    EXPECT_EQ(BaudText(position), "115,200");
    EXPECT_EQ(DataBitsAt(position), 8);
    EXPECT_EQ(DataBitsText(position), "8");
    EXPECT_EQ(ParityAt(position), 0);
    EXPECT_EQ(ParityText(position), "none");
    EXPECT_EQ(StopBitsAt(position), 0);
    EXPECT_EQ(StopBitsText(position), "1");
  }
  // Rates missing from the list, 0 included, get position 8, so they turn into 115,200 just as a
  // bad position does.
  for (uint32_t unlisted : {0u, 14400u, 28800u, 460800u}) EXPECT_EQ(BaudIndex(unlisted), 8);

  EXPECT_EQ(DataBitsAt(0), 7);
  EXPECT_EQ(DataBitsText(0), "7");
  EXPECT_EQ(DataBitsAt(1), 8);
  EXPECT_EQ(ParityAt(1), 1);
  EXPECT_EQ(ParityText(1), "odd");
  EXPECT_EQ(ParityAt(2), 2);
  EXPECT_EQ(ParityText(2), "even");
  // The value is a code rather than a count: 0 shows as "1", while 2 shows as "2".
  EXPECT_EQ(StopBitsAt(1), 2);
  EXPECT_EQ(StopBitsText(1), "2");
}

TEST(PortNameOrder, NumbersCompareAsNumbers) {
  std::vector<std::string> names = {"ttyUSB0", "ttyS10",  "COM12",      "ttyS2", "/dev/pts/11",
                                    "COM3",    "ttyACM1", "/dev/pts/7", "ttyS0"};
  // Digit runs compare by value, so ttyS2 comes before ttyS10, where plain text order would put it
  // after.
  std::sort(names.begin(), names.end(), PortNameLess);
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/pts/7", "/dev/pts/11", "COM3", "COM12",
                                             "ttyACM1", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

TEST(IsUsableFolder, OnlyExistingDirectories) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("corvane_usable_" + std::to_string(std::random_device{}()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "plain.txt") << "x";
  EXPECT_TRUE(IsUsableFolder(dir.string()));
  // A trailing separator must not make an existing folder unusable.
  EXPECT_TRUE(IsUsableFolder(dir.string() + static_cast<char>(fs::path::preferred_separator)));
  EXPECT_FALSE(IsUsableFolder((dir / "plain.txt").string()));
  EXPECT_FALSE(IsUsableFolder((dir / "missing").string()));
  EXPECT_FALSE(IsUsableFolder(""));
  fs::remove_all(dir);
}

TEST(Version, TextAndNumber) {
  // The second field, 1 here, shows up in neither result: 2, 0 and 5 make 2.05, and 2 * 100 + 0 *
  // 10 + 5 makes 205.
  EXPECT_EQ(FormatVersionText(ProductVersion{2, 1, 0, 5, true}), "2.05");
  EXPECT_EQ(VersionNumberOf(ProductVersion{2, 1, 0, 5, true}), 205);
  EXPECT_EQ(FormatVersionText(ProductVersion{1, 0, 2, 5, true}), "1.25");
  EXPECT_EQ(FormatVersionText(ProductVersion{}), "");
  EXPECT_EQ(VersionNumberOf(ProductVersion{}), 0);
}

TEST(WriteProfileInt, WritesDecimalText) {
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("corvane_profile_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string path = (dir / "TAGPREP.ini").string();
  WriteProfileInt("BASE", "INIT_VER", 110, path);
  WriteProfileInt("SET", "OFFSET", -25, path);
  // Read only after both writes, so this also shows that adding SET keeps BASE. With the empty
  // default, a missing key fails the comparison.
  EXPECT_EQ(GetProfileString("BASE", "INIT_VER", "", path), "110");
  EXPECT_EQ(GetProfileString("SET", "OFFSET", "", path), "-25");
  fs::remove_all(dir);
}

}  // namespace
