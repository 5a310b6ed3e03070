/*
 * Checks how texts are found by number, how the language is chosen, and that the Japanese and
 * English tables agree. The installed tables are state shared by the whole process, so tests that
 * install one use the fixture, which uninstalls both afterwards. The tests of the language choice
 * and of the tables' contents pass their data directly and install nothing.
 */
#include "base/string_table.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <vector>

#include "resources/string_tables.h"

namespace {

// The gaps between the ids give the lookup misses to probe: 2, 6, 10 and 199 fall between entries,
// 0 and 201 just outside them.
const StringEntry kEntries[] = {{1, "one"}, {5, "five"}, {9, "\xE5\x85\xAD\nline"}, {200, ""}};
const StringTable kTable{kEntries, 4};

class StringTableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Without this a table would stay installed for the next test, and the one that expects empty
    // texts with no table would depend on the order of the tests.
    SetStringTable(nullptr);
    SetLayoutTable(nullptr);
  }
};

TEST_F(StringTableTest, FindsTextsByNumber) {
  SetStringTable(&kTable);
  EXPECT_EQ(LoadText(1), "one");
  EXPECT_EQ(LoadText(5), "five");
  EXPECT_EQ(LoadText(9), "\xE5\x85\xAD\nline");
  for (int missing : {-1, 0, 2, 6, 10, 199, 201}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(LoadText(missing), "");
  }
}

TEST_F(StringTableTest, NoTableGivesEmptyTexts) {
  EXPECT_EQ(LoadText(1), "");
  const StringTable empty{kEntries, 0};
  SetStringTable(&empty);
  EXPECT_EQ(LoadText(1), "");
}

TEST_F(StringTableTest, ReadsTheGeneratedMonitorTable) {
  SetStringTable(MonitorStringTable());
  EXPECT_EQ(LoadText(131), "Corvane R/W Monitoring Software");
  EXPECT_EQ(LoadText(150), "がオープンできません");
}

TEST(TextLanguage, TheCommandLineBeforeTheEnvironmentBeforeDebugIni) {
  const TextLanguage ja = TextLanguage::kJapanese, en = TextLanguage::kEnglish;
  struct Case {
    const char* option;
    const char* environment;
    const char* ini;
    TextLanguage expected;
  };
  // The first source that names a known language wins, and an unknown name is passed over: "fr" on
  // the command line lets "en" from the environment decide. A region suffix is accepted after "_"
  // or "-", but "english" and "e" are not taken for "en". With no usable name the result is
  // Japanese.
  const Case cases[] = {
      {"", "", "", ja},
      {"en", "", "", en},
      {"", "en", "", en},
      {"", "", "en", en},
      {"ja", "en", "en", ja},
      {"", "ja", "en", ja},
      {"EN", "", "", en},
      {"", "en_US.UTF-8", "", en},
      {"", "", "en-GB", en},
      {"fr", "en", "", en},
      {"", "english", "", ja},
      {"", "C", "en", en},
      {"", "ja_JP.UTF-8", "", ja},
      {"e", "", "", ja},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "|" + c.environment + "|" + c.ini);
    EXPECT_EQ(ChooseTextLanguage(c.option, c.environment, c.ini), c.expected);
  }
}

TEST(TextLanguage, TheConsoleProgramsTakeLangOutOfTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string name;
    std::vector<std::string> rest;
  };
  // Unlike the choice above, an unknown language is an error here, and so is a missing one. For a
  // refused command line only the error text is checked, not what became of the arguments.
  const Case cases[] = {
      {{"read", "--port", "COM3"}, true, "", {"read", "--port", "COM3"}},
      {{"read", "--lang", "en", "--port", "COM3"}, true, "en", {"read", "--port", "COM3"}},
      {{"--lang=ja", "x.csv"}, true, "ja", {"x.csv"}},
      {{"x.csv", "--lang"}, false, "", {}},
      {{"--lang", "fr"}, false, "", {}},
      {{"--", "--lang", "en"}, true, "", {"--", "--lang", "en"}},  // an operand after "--"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<std::string> args = c.args;
    std::string name, error;
    EXPECT_EQ(TakeLanguageOption(args, name, error), c.ok);
    if (!c.ok) {
      EXPECT_NE(error.find("--lang"), std::string::npos);
      continue;
    }
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(args, c.rest);
  }
}

TEST_F(StringTableTest, LayoutCaptionsStayJapaneseWithoutATable) {
  // The Japanese caption is itself the key, so a lookup that finds nothing still gives a usable
  // text.
  EXPECT_EQ(LayoutText("終了"), "終了");
  InstallMonitorTexts(TextLanguage::kEnglish);
  EXPECT_EQ(LayoutText("終了"), "Exit");
  EXPECT_EQ(LoadText(150), " cannot be opened");
  EXPECT_EQ(LayoutText("ms"), "ms");  // not a Japanese caption: as it is
  EXPECT_EQ(CurrentTextLanguage(), TextLanguage::kEnglish);
  InstallMonitorTexts(TextLanguage::kJapanese);
  EXPECT_EQ(LayoutText("終了"), "終了");
  EXPECT_EQ(LoadText(150), "がオープンできません");
  EXPECT_EQ(CurrentTextLanguage(), TextLanguage::kJapanese);
}

// The printf and Qt place holders of a text, in their order.
std::vector<std::string> Placeholders(const std::string& text) {
  // "%%" is tried first and taken whole, so "%%d" gives "%%" and not a "%d". "%1" followed by a
  // blank fails as a printf form and matches the last alternative. A blank counts as a flag, so
  // "100% sure" would yield "% s".
  static const std::regex kPlaceholder(
      "%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h|z)?[diouxXfFeEgGcsp]|[0-9]+)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kPlaceholder);
       it != std::sregex_iterator(); ++it) {
    out.push_back(it->str());
  }
  return out;
}

std::map<int, std::string> Entries(const StringTable* table) {
  std::map<int, std::string> out;
  // If an id occurs twice, the later text replaces the earlier one.
  for (std::size_t i = 0; i < table->count; ++i) out[table->entries[i].id] = table->entries[i].text;
  return out;
}

TEST(EnglishTables, EveryIdInBothLanguagesWithTheSamePlaceholders) {
  struct Program {
    const char* name;
    const StringTable* japanese;
    const StringTable* english;
  };
  const Program programs[] = {{"monitor", MonitorStringTable(), MonitorStringTableEn()},
                              {"setup", SetupStringTable(), SetupStringTableEn()}};
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    const std::map<int, std::string> ja = Entries(p.japanese), en = Entries(p.english);
    for (const auto& [id, text] : ja) {
      SCOPED_TRACE(id);
      auto it = en.find(id);
      // A missing id ends the whole test here, because the lines below dereference the iterator.
      ASSERT_NE(it, en.end()) << "no English text";
      EXPECT_FALSE(it->second.empty());
      // The order counts too, since printf takes its arguments by position. A translation that
      // swaps "%1" and "%2" also fails, although Qt itself could format it.
      EXPECT_EQ(Placeholders(it->second), Placeholders(text));
      // A text that begins or ends a line break is joined to others by it.
      EXPECT_EQ(it->second.front() == '\n', text.front() == '\n');
      EXPECT_EQ(it->second.back() == '\n', text.back() == '\n');
    }
    for (const auto& [id, text] : en) {
      EXPECT_TRUE(ja.count(id)) << "English text " << id << " has no Japanese one";
    }
  }
}

TEST(EnglishTables, PlaceholdersAreFoundAsTheFormattersReadThem) {
  EXPECT_EQ(Placeholders("%d to %s, %1 and %2, 100%% %5.2f %ld"),
            (std::vector<std::string>{"%d", "%s", "%1", "%2", "%%", "%5.2f", "%ld"}));
  EXPECT_TRUE(Placeholders("no place holders").empty());
}

}  // namespace
