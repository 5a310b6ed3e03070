#include "monitor/engine/param_search.h"

#include <gtest/gtest.h>

#include "base/recording_view.h"
#include "base/string_table.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "link/device_frame.h"
#include "monitor/settings/device_page_model.h"
#include "monitor/settings/monitor_settings.h"
#include "protocol/commands.h"
#include "resources/string_tables.h"
#include "sim/device_model.h"
#include "sim/response_frame.h"
#include "sim/sim_link.h"

namespace {

// The dialog's pages as the exchanges see them: the device page's fields and the working copy.
struct FakePages : ParamSearchPages {
  explicit FakePages(SettingsWorkingCopy& c) : copy(c) {}
  bool CollectPages() override {
    ++collects;
    if (!collectOk) return false;
    CollectDevicePage(page, copy);
    return true;
  }
  void FillPages() override {
    ++fills;
    FillDevicePage(copy, page);
  }
  bool LowBaudChecked() override { return page.lowBaud; }
  void ShowDeviceId(int id) override { page.id = id; }

  SettingsWorkingCopy& copy;
  DevicePageFields page;
  bool collectOk = true;
  int collects = 0;
  int fills = 0;
};

DeviceConfig DeviceAt(uint8_t baudCode, uint8_t id) {
  DeviceConfig c;
  c.line.baud = baudCode;
  c.deviceId = id;
  return c;
}

struct SearchRig {
  explicit SearchRig(const DeviceConfig& config = {}) : device(config) {
    SetStringTable(MonitorStringTable());
    pages.page.portName = "COM3";
    host.onTimer = [this](int id) { search.OnTimer(id); };
    search.onEnd = [this] { ++ends; };
  }
  // Runs virtual time until an exchange has ended (at most ten virtual minutes).
  bool Settle() {
    const int before = ends;
    return loop.RunUntil([&] { return ends > before; }, 600'000'000);
  }
  std::string Text(int id) const { return view.Text(id); }
  int Count(uint8_t command) const {
    int n = 0;
    for (const std::string& f : link.sentFrames) {
      if (ParseRequest(f).command == command) ++n;
    }
    return n;
  }

  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device};
  VirtualHost host{loop};
  RecordingView view;
  SettingsWorkingCopy copy;
  FakePages pages{copy};
  int ends = 0;
  ParamSearch search{host,  link,
                     view,  copy,
                     pages, [this](std::function<void()> task) { loop.Post(std::move(task)); }};
};

TEST(AutoSearch, FindsADeviceAt9600OnThe61stProbe) {
  SearchRig rig(DeviceAt(16, 7));  // 9,600 8N1, ID 7
  rig.search.OnSearchRequest();
  EXPECT_TRUE(rig.search.Searching());
  EXPECT_EQ(rig.Text(param_ids::kSearchButton), "中止");
  EXPECT_FALSE(rig.view.Enabled(param_ids::kFirmwareButton));
  ASSERT_TRUE(rig.Settle());

  EXPECT_EQ(rig.search.ProbeCount(), 61);
  EXPECT_EQ(rig.copy.values.id, 7);
  EXPECT_EQ(rig.pages.page.id, 7);
  EXPECT_EQ(rig.copy.baudPosition, 4);
  EXPECT_EQ(rig.copy.values.speed, 9600);
  EXPECT_EQ(rig.copy.values.data, 8);
  EXPECT_EQ(rig.pages.page.baud, 4);  // the pages were filled
  EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "CVRW-1.05");
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(OK)");
  EXPECT_EQ(rig.Text(param_ids::kSearchButton), "実行");
  EXPECT_TRUE(rig.view.Enabled(param_ids::kFirmwareButton));
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_FALSE(rig.search.Searching());
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_EQ(rig.Count(kCmdLineSettingsRead), 1);
  EXPECT_EQ(rig.Count(kCmdFirmware), 1);
}

TEST(AutoSearch, ADeviceAt4800IsOnlyFoundWithTheLowBaudOption) {
  {
    SearchRig rig(DeviceAt(15, 3));
    rig.search.OnSearchRequest();
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.search.ProbeCount(), 72);
    EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(NG)");
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_FALSE(rig.link.IsOpen());
    EXPECT_EQ(rig.copy.values.id, 0);
  }
  {
    SearchRig rig(DeviceAt(15, 3));
    rig.pages.page.lowBaud = true;
    rig.search.OnSearchRequest();
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.search.ProbeCount(), 73);
    EXPECT_EQ(rig.copy.values.speed, 4800);
    EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(OK)");
  }
}

TEST(AutoSearch, NothingFoundWithTheOptionAfter120Probes) {
  SearchRig rig;
  rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
    return std::optional<std::string>("");  // silence
  };
  rig.pages.page.lowBaud = true;
  const uint64_t start = rig.loop.NowUs();
  rig.search.OnSearchRequest();
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(rig.search.ProbeCount(), 120);
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(NG)");
  // Each probe waited its probe wait (plus the 100 ms pause before every probe but the first).
  uint64_t expected = 0;
  for (int baud = 9; baud >= 0; --baud) expected += 12 * (ProbeWaitMs(baud) + 100);
  EXPECT_EQ((rig.loop.NowUs() - start) / 1000, expected - 100 + 300);  // + the closing wait
}

TEST(AutoSearch, BlinksTheStatusEvery250ms) {
  SearchRig rig(DeviceAt(16, 7));
  rig.search.OnSearchRequest();
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Searching");
  rig.loop.RunFor(260'000);
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "");
  rig.loop.RunFor(250'000);
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Searching");
}

TEST(AutoSearch, StopDuringTheFirmwareStepShowsStopAndIgnoresTheAnswer) {
  SearchRig rig(DeviceAt(9, 0));  // 115,200 bit/s (code 9 reads as 115,200)
  rig.device.replyOverride = [&](uint8_t, uint8_t cmd, const std::vector<uint8_t>&) {
    std::optional<std::string> none;
    if (cmd == kCmdFirmware) {
      // Stop while the firmware answer is on its way.
      rig.loop.Post([&] { rig.search.OnSearchRequest(); });
    }
    return none;
  };
  rig.search.OnSearchRequest();
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(rig.search.LastCommand(), kCmdFirmware);
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Stop");
  EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "");
  EXPECT_TRUE(rig.search.Stopped());
  rig.loop.RunFor(5'000'000);
  EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "");
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Stop");  // no more blinking
  EXPECT_TRUE(rig.host.messages.empty());
}

TEST(AutoSearch, PortThatCannotBeOpenedTwiceShowsItsMessage) {
  SearchRig rig;
  rig.link.failingPorts = {"COM3"};
  rig.search.OnSearchRequest();
  EXPECT_FALSE(rig.search.Searching());
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].text, "COM3がオープンできません");
  EXPECT_EQ(rig.host.messages[0].caption, "Corvane R/W Monitoring Software");
  EXPECT_EQ(rig.host.sleeps, std::vector<uint32_t>{300});
  EXPECT_TRUE(rig.link.sentFrames.empty());
}

// The port goes away under the search (the adapter unplugged): the search ends at once, shown
// like a port that cannot be opened, and the dialog's link is closed.
TEST(AutoSearch, ALostPortEndsTheSearchLikeAPortThatCannotBeOpened) {
  SearchRig rig;
  rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
    return std::optional<std::string>("");  // silence
  };
  rig.search.OnSearchRequest();
  ASSERT_TRUE(rig.search.Searching());
  rig.search.OnLinkNotification(LinkNotification{kPortLostIndex, {}, {}});
  EXPECT_EQ(rig.ends, 1);
  EXPECT_FALSE(rig.search.Searching());
  EXPECT_FALSE(rig.link.IsOpen());
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].text, "COM3がオープンできません");
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(NG)");
  EXPECT_EQ(rig.Text(param_ids::kSearchButton), "実行");
  EXPECT_TRUE(rig.view.Enabled(param_ids::kFirmwareButton));
  const int probes = rig.search.ProbeCount();
  rig.loop.RunFor(10'000'000);  // no probe follows
  EXPECT_EQ(rig.search.ProbeCount(), probes);
}

TEST(AutoSearch, InvalidPagesOrNoPortStartNothing) {
  SearchRig rig;
  rig.pages.collectOk = false;
  rig.search.OnSearchRequest();
  rig.search.OnFirmwareButton();
  rig.pages.collectOk = true;
  rig.pages.page.portName = "";
  rig.search.OnSearchRequest();
  rig.search.OnFirmwareButton();
  EXPECT_TRUE(rig.link.openedPorts.empty());
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_EQ(rig.pages.collects, 4);
}

TEST(FirmwareQuery, ShowsTheVersionAndLeavesTheSearchStatus) {
  SearchRig rig;
  rig.view.SetText(param_ids::kSearchStatus, "Finish(NG)");
  rig.search.OnFirmwareButton();
  EXPECT_FALSE(rig.view.Enabled(param_ids::kFirmwareButton));
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "CVRW-1.05");
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(NG)");
  EXPECT_TRUE(rig.view.Enabled(param_ids::kFirmwareButton));
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_EQ(rig.link.sentFrames, std::vector<std::string>{EncodeRequest(0, 0xFF, {0})});
}

TEST(FirmwareQuery, AWrongDeviceIdEndsWithTheFailureMessageAfterTheAllowance) {
  SearchRig rig;
  rig.pages.page.id = 5;
  const uint64_t start = rig.loop.NowUs();
  rig.search.OnFirmwareButton();
  ASSERT_TRUE(rig.Settle());
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].text,
            "Corvane R/WからのFW情報取得に失敗しました。\n"
            "装置ID/通信設定に間違いがないか確認してください。");
  // The allowance at 115,200 bit/s, then the 300 ms wait after closing the link.
  EXPECT_EQ((rig.loop.NowUs() - start) / 1000, 130u + 300u);
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "");
  EXPECT_TRUE(rig.view.Enabled(param_ids::kFirmwareButton));
}

TEST(FirmwareQuery, ASingleDataByteGivesAnEmptyVersionAndABadLineFails) {
  {
    SearchRig rig;
    rig.device.replyOverride = [](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
      return std::optional<std::string>(EncodeResponse(id, cmd, 0, {0x00}));
    };
    rig.view.SetText(param_ids::kFirmwareLabel, "old");
    rig.search.OnFirmwareButton();
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "");
    EXPECT_TRUE(rig.host.messages.empty());
  }
  {
    SearchRig rig;
    rig.device.replyOverride = [](uint8_t, uint8_t, const std::vector<uint8_t>&) {
      return std::optional<std::string>("[00FF0300ZZ]\r\n");
    };
    rig.search.OnFirmwareButton();
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.host.messages.size(), 1u);
  }
}

// A spoiled line or an error status is handed to the time-out, which takes the exchange to its
// next step: the search never stops without a word.
TEST(AutoSearch, AnErrorStatusOrABadLineMovesTheSearchOn) {
  struct Case {
    const char* name;
    uint8_t spoiled;  // the command whose answers are spoiled
    bool badLine;
    int probes;
  } cases[] = {
      // The device at 115,200 bit/s answers the 13th probe; the search goes on to 9,600.
      {"probe, error status", kCmdIdQuery, false, 72},
      {"probe, bad line", kCmdIdQuery, true, 72},
      {"line settings read, error status", kCmdLineSettingsRead, false, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchRig rig;
    rig.device.replyOverride = [&](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
      std::optional<std::string> none;
      if (cmd != c.spoiled) return none;
      return std::optional<std::string>(c.badLine ? "[00E00300ZZ]\r\n"
                                                  : EncodeResponse(id, cmd, 0x03, {0x00}));
    };
    rig.search.OnSearchRequest();
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.search.ProbeCount(), c.probes);
    EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(NG)");
    EXPECT_EQ(rig.Text(param_ids::kSearchButton), "実行");
    EXPECT_TRUE(rig.view.Enabled(param_ids::kFirmwareButton));
    EXPECT_FALSE(rig.search.Searching());
    EXPECT_FALSE(rig.link.IsOpen());
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.Count(kCmdFirmware), 0);
  }
}

// An error status to the firmware query ends it after the allowance with the failure message.
TEST(FirmwareQuery, AnErrorStatusEndsWithTheFailureMessage) {
  SearchRig rig;
  rig.device.replyOverride = [&](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
    return std::optional<std::string>(EncodeResponse(id, cmd, 0x03, {0x00}));
  };
  const uint64_t start = rig.loop.NowUs();
  rig.search.OnFirmwareButton();
  ASSERT_TRUE(rig.Settle());
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].text,
            "Corvane R/WからのFW情報取得に失敗しました。\n"
            "装置ID/通信設定に間違いがないか確認してください。");
  EXPECT_EQ((rig.loop.NowUs() - start) / 1000, 130u + 300u);
  EXPECT_TRUE(rig.view.Enabled(param_ids::kFirmwareButton));
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "");
}

// The search button stays usable during a firmware query: the search closes the query's link and
// opens it afresh.
TEST(FirmwareQuery, TheSearchButtonDuringAQueryStartsASearch) {
  SearchRig rig;
  bool refuse = true;
  rig.device.replyOverride = [&](uint8_t id, uint8_t cmd, const std::vector<uint8_t>&) {
    std::optional<std::string> none;
    if (cmd != 0xFF || !refuse) return none;
    refuse = false;
    return std::optional<std::string>(EncodeResponse(id, cmd, 0x03, {0x00}));
  };
  rig.search.OnFirmwareButton();
  rig.loop.RunFor(50'000);  // the error status is in, the allowance not over
  EXPECT_TRUE(rig.link.IsOpen());
  rig.search.OnSearchRequest();
  EXPECT_EQ(rig.link.closeCount, 1);
  EXPECT_EQ(rig.link.openedPorts.size(), 2u);
  EXPECT_EQ(rig.link.HostLine().baud, 230400u);
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(rig.Text(param_ids::kSearchStatus), "Finish(OK)");
  EXPECT_EQ(rig.Text(param_ids::kFirmwareLabel), "CVRW-1.05");
  EXPECT_TRUE(rig.host.messages.empty());
}

// A notification the link handed over before the dialog closed its link is dropped.
TEST(FirmwareQuery, ANotificationQueuedBeforeACloseIsDropped) {
  SetStringTable(MonitorStringTable());
  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device};
  VirtualHost host{loop};
  RecordingView view;
  SettingsWorkingCopy copy;
  FakePages pages{copy};
  pages.page.portName = "COM3";
  std::vector<std::function<void()>> held;  // the owner's queue, run by hand
  ParamSearch search{host,  link,
                     view,  copy,
                     pages, [&](std::function<void()> task) { held.push_back(std::move(task)); }};
  int ends = 0;
  search.onEnd = [&] { ++ends; };
  host.onTimer = [&](int id) { search.OnTimer(id); };

  search.OnFirmwareButton();
  loop.RunUntil([&] { return !held.empty(); }, 10'000'000);
  search.OnClose();
  for (auto& t : held) t();
  EXPECT_EQ(search.FirmwareText(), "");
  EXPECT_EQ(view.Text(param_ids::kFirmwareLabel), "");
  EXPECT_EQ(ends, 0);
}

}  // namespace
