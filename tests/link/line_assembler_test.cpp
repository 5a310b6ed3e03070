/*
 * Feeds chunks of bytes with timestamps into a LineAssembler and compares each emitted line's
 * text, validity, buffer index and decoded bytes with what is expected. Every table case gets a
 * fresh assembler, so its first valid line has index 0. The last test keeps one assembler over
 * several feeds to follow its state through DiscardLine() and Reset(). The printing helpers serve
 * the failure messages, where control characters must stay visible.
 */
#include "link/line_assembler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/link/response_lines.h"

namespace {

// The worked response of device 1 to command 0xF1: status 0, data 0x02 0x01.
const std::string kVersion = "[01FE1EF10300000201F700]";
// Written out by hand so that decoding is also checked against something other than
// DecodeResponse(). The length 3 counts the status and two data bytes; the sum 0xF1 + 3 + 0 + 0 +
// 2 + 1 = 0xF7 follows, low byte first.
const std::vector<uint8_t> kVersionBytes = {0x01, 0xFE, 0x1E, 0xF1, 0x03, 0x00,
                                            0x00, 0x02, 0x01, 0xF7, 0x00};
// A second valid line with a different text, so that lines emitted in the wrong order or twice are
// noticed.
const std::string kStatus = ResponseLine(1, 0x20, {0x00});

// One call of Feed(): all its bytes arrive together and share one time.
struct Event {
  std::string bytes;
  // A 32-bit millisecond clock that may wrap to zero between two events; only the difference to
  // the previous event matters.
  uint32_t atMs;
};

struct Expected {
  std::string text;
  bool valid;
  // 0 or 1 in turn for valid lines, kBadLineIndex for bad ones.
  int bufferIndex;
};

struct AssemblyCase {
  const char* name;
  // The silence after which an unfinished line is thrown away; a gap of exactly this length is
  // already enough.
  uint32_t pauseMs;
  std::vector<Event> events;
  std::vector<Expected> lines;
};

// Bytes as a C string literal would show them: printable ASCII as is, the rest escaped.
std::string Escaped(const std::string& bytes) {
  std::string out = "\"";
  // Taken as unsigned, since a plain char may be negative from 0x80 up and would then print as
  // more than two hex digits.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      // Room for the backslash, the x, two digits and the terminating zero.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print.
void PrintTo(const Event& e, std::ostream* os) {
  *os << Escaped(e.bytes) << " at " << e.atMs << " ms";
}

// A line as emitted or expected.
std::string LineText(const std::string& text, bool valid, int bufferIndex) {
  return Escaped(text) + (valid ? " valid" : " bad") + " index " + std::to_string(bufferIndex);
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << LineText(e.text, e.valid, e.bufferIndex);
}

// The case by its name: the name is also the test's, and a failure prints the events it fed.
void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

// The assembler belongs to the caller and keeps its state, so a line begun in one call can be
// finished or discarded in a later one.
std::vector<AssembledLine> FeedAll(LineAssembler& assembler, const std::vector<Event>& events) {
  std::vector<AssembledLine> out;
  for (const Event& e : events) {
    assembler.Feed(reinterpret_cast<const uint8_t*>(e.bytes.data()), e.bytes.size(), e.atMs,
                   [&](const AssembledLine& line) { out.push_back(line); });
  }
  return out;
}

class LineAssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(LineAssemblyTest, EmitsExpectedLines) {
  const AssemblyCase& c = GetParam();
  SCOPED_TRACE("fed " + ::testing::PrintToString(c.events) + " with a pause of " +
               std::to_string(c.pauseMs) + " ms, expecting " + ::testing::PrintToString(c.lines));
  LineAssembler assembler(c.pauseMs);
  const std::vector<AssembledLine> got = FeedAll(assembler, c.events);
  std::string gotText;
  for (const AssembledLine& line : got) {
    gotText += "\n    " + LineText(line.text, line.valid, line.bufferIndex);
  }
  // Must stop the test here: the loop below runs to got.size() and would read past the end of
  // c.lines if more lines came out than expected.
  ASSERT_EQ(got.size(), c.lines.size()) << "emitted:" << gotText;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("emitted line " + std::to_string(i));
    EXPECT_EQ(got[i].text, c.lines[i].text);
    EXPECT_EQ(got[i].valid, c.lines[i].valid);
    EXPECT_EQ(got[i].bufferIndex, c.lines[i].bufferIndex);
    // A valid line carries its decoded bytes; a bad one keeps its text for reporting but has no
    // bytes.
    if (got[i].valid) {
      EXPECT_EQ(got[i].bytes, DecodeResponse(got[i].text));
    } else {
      EXPECT_TRUE(got[i].bytes.empty());
    }
  }
}

const std::string kLongBody(kMaxLineLength - 1, 'A');  // "[" + this fills the line exactly

// The pauses are tested in pairs around the limit: 1000 and 300 ms discard the partial line, 999
// and 299 join it to the next. The steady line lasts 500 ms in all, but no gap exceeds 250. Across
// the clock wrap, 0xFFFFFF00 to 0x2C is 256 + 44 = 300 ms, just enough. An overlong line is not
// reported even as bad, and a bracket arriving past the bound opens a new line. The noise string
// states its length because its first byte is zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineAssemblyTest,
    ::testing::Values(
        AssemblyCase{
            "NoiseAndEchoBeforeBracketDropped",
            1000,
            {{std::string("\x00\xFF", 2) + "zz:01FEE1F10000F100$\r\n" + kVersion + "\r\n", 0}},
            {{kVersion, true, 0}}},
        AssemblyCase{
            "ShortLineIsBad", 1000, {{"[01FE1E]\r\n", 0}}, {{"[01FE1E]", false, kBadLineIndex}}},
        AssemblyCase{"WrongEndCharacterIsBad",
                     1000,
                     {{kVersion.substr(0, kVersion.size() - 1) + "$\r\n", 0}},
                     {{kVersion.substr(0, kVersion.size() - 1) + "$", false, kBadLineIndex}}},
        AssemblyCase{"CarriageReturnsInsideLineDropped",
                     1000,
                     {{"[01FE\r1EF10300000201F700]\r\r\n", 0}},
                     {{kVersion, true, 0}}},
        AssemblyCase{"ValidLinesAlternateBuffersBadLinesDoNot",
                     1000,
                     {{kVersion + "\r\n" + "[]\r\n" + kStatus + "\r\n", 0}, {kVersion + "\r\n", 5}},
                     {{kVersion, true, 0},
                      {"[]", false, kBadLineIndex},
                      {kStatus, true, 1},
                      {kVersion, true, 0}}},
        AssemblyCase{"BracketInsideLineIsKept",
                     1000,
                     {{"[01[FE]\r\n", 0}},
                     {{"[01[FE]", false, kBadLineIndex}}},
        // A device that stopped mid-line: the next answer after the pause stands alone.
        AssemblyCase{"MonitorPauseDiscardsPartialLine",
                     1000,
                     {{"[01FE1EF103", 0}, {kVersion + "\r\n", 1000}},
                     {{kVersion, true, 0}}},
        AssemblyCase{"MonitorShorterGapJoinsLines",
                     1000,
                     {{"[01FE1EF103", 0}, {kVersion + "\r\n", 999}},
                     {{"[01FE1EF103" + kVersion, false, kBadLineIndex}}},
        AssemblyCase{"SetupPauseDiscardsPartialLine",
                     300,
                     {{"[01FE1EF103", 0}, {kVersion + "\r\n", 300}},
                     {{kVersion, true, 0}}},
        AssemblyCase{"SetupShorterGapJoinsLines",
                     300,
                     {{"[01FE1EF103", 0}, {kVersion + "\r\n", 299}},
                     {{"[01FE1EF103" + kVersion, false, kBadLineIndex}}},
        // Each event within the pause renews the last activity.
        AssemblyCase{"SlowButSteadyLineSurvives",
                     300,
                     {{"[01FE1EF1", 0}, {"0300000201", 250}, {"F700]\r\n", 500}},
                     {{kVersion, true, 0}}},
        AssemblyCase{"PauseAcrossClockWrap",
                     300,
                     {{"[01FE1EF103", 0xFFFFFF00u}, {kVersion + "\r\n", 0x2Cu}},
                     {{kVersion, true, 0}}},
        AssemblyCase{"PauseWithoutPartialLineChangesNothing",
                     300,
                     {{kVersion + "\r\n", 0}, {kStatus + "\r\n", 5000}},
                     {{kVersion, true, 0}, {kStatus, true, 1}}},
        AssemblyCase{"LineFillingTheBufferExactlyIsKept",
                     1000,
                     {{"[" + kLongBody + "\r\n", 0}},
                     {{"[" + kLongBody, false, kBadLineIndex}}},
        AssemblyCase{"OverlongLineDroppedNextLineDecoded",
                     1000,
                     {{"[" + kLongBody + "BBBB]\r\n", 0}, {kVersion + "\r\n", 1}},
                     {{kVersion, true, 0}}},
        AssemblyCase{"BracketBeyondBoundStartsNextLine",
                     1000,
                     {{"[" + kLongBody + kVersion + "\r\n", 0}},
                     {{kVersion, true, 0}}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return info.param.name; });

// Compares with the handwritten bytes, whereas the table cases compare with the result of
// DecodeResponse().
TEST(LineAssembler, DecodesWorkedResponse) {
  LineAssembler assembler(1000);
  const std::vector<AssembledLine> got = FeedAll(assembler, {{kVersion + "\r\n", 0}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes, kVersionBytes);
}

TEST(LineAssembler, ResetRestartsAlternationDiscardLineKeepsIt) {
  LineAssembler assembler(1000);
  // One whole line takes index 0, then a second is left open for DiscardLine() to drop.
  FeedAll(assembler, {{kVersion + "\r\n[01FE", 0}});
  assembler.DiscardLine();
  EXPECT_FALSE(assembler.InLine());
  std::vector<AssembledLine> got = FeedAll(assembler, {{"1EF1]\r\n" + kVersion + "\r\n", 1}});
  ASSERT_EQ(got.size(), 1u);  // the discarded line's tail was noise
  // Index 1 shows that DiscardLine() left the alternation where the first valid line had put it.
  EXPECT_EQ(got[0].bufferIndex, 1);

  // Opens another partial line, so that InLine() turning false below is the work of Reset().
  FeedAll(assembler, {{"[01FE", 2}});
  assembler.Reset();
  EXPECT_FALSE(assembler.InLine());
  got = FeedAll(assembler, {{kVersion + "\r\n", 3}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bufferIndex, 0);
}

}  // namespace
