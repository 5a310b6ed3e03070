#include "link/link_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/virtual_host.h"
#include "base/virtual_loop.h"

namespace {

// A link that keeps what it was handed: the test plays its read thread.
struct HandLink : Link {
  bool Open(const std::string& port, const LineSettings&, LinkNotify n) override {
    opens.push_back(port);
    if (failOpens > 0) {
      --failOpens;
      return false;
    }
    notify = std::move(n);
    open = true;
    return true;
  }
  void Close() override {
    open = false;
    ++closes;
  }
  bool SetLineSettings(const LineSettings&) override { return true; }
  void SendRequest(uint8_t, uint8_t, const uint8_t*, std::size_t) override {}
  void EnableTrace(const std::string&) override {}
  bool IsOpen() const override { return open; }

  LinkNotify notify;
  bool open = false;
  int failOpens = 0;
  int closes = 0;
  std::vector<std::string> opens;
};

LinkNotification Answer(uint8_t first) {
  LinkNotification n;
  n.bufferIndex = 0;
  n.bytes = {first};
  return n;
}

struct SessionRig {
  VirtualLoop loop;
  VirtualHost host{loop};
  HandLink link;
  std::vector<std::function<void()>> queued;  // the owner's event queue, run by the test
  std::vector<uint8_t> handled;
  std::unique_ptr<LinkSession> session = std::make_unique<LinkSession>(
      link, host, [this](std::function<void()> t) { queued.push_back(std::move(t)); },
      [this](const LinkNotification& n) { handled.push_back(n.bytes[0]); });
  void RunQueued() {
    auto tasks = std::move(queued);
    queued.clear();
    for (auto& t : tasks) t();
  }
};

TEST(LinkSession, ANotificationQueuedBeforeACloseOrReopenIsDropped) {
  SessionRig rig;
  ASSERT_TRUE(rig.session->Open("COM3", LineSettings{}));
  rig.link.notify(Answer(1));
  rig.RunQueued();
  EXPECT_EQ(rig.handled, std::vector<uint8_t>{1});

  // Queued, then the link is closed: it never reaches the owner.
  rig.link.notify(Answer(2));
  rig.session->CloseAndWait();
  EXPECT_EQ(rig.host.sleeps, std::vector<uint32_t>{300});
  rig.RunQueued();
  EXPECT_EQ(rig.handled, std::vector<uint8_t>{1});

  // Queued from the old open period, delivered after a reopen: dropped; the new one is taken.
  ASSERT_TRUE(rig.session->Open("COM3", LineSettings{}));
  LinkNotify old = rig.link.notify;
  ASSERT_TRUE(rig.session->Open("COM4", LineSettings{}));
  old(Answer(3));
  rig.link.notify(Answer(4));
  rig.RunQueued();
  EXPECT_EQ(rig.handled, (std::vector<uint8_t>{1, 4}));

  // Queued when the session goes away: dropped without touching it.
  rig.link.notify(Answer(5));
  rig.session.reset();
  EXPECT_FALSE(rig.link.open);
  rig.RunQueued();
  EXPECT_EQ(rig.handled, (std::vector<uint8_t>{1, 4}));
}

TEST(LinkSession, OpenRetriesOnceAfter300Ms) {
  SessionRig rig;
  rig.link.failOpens = 1;
  EXPECT_TRUE(rig.session->Open("COM3", LineSettings{}));
  EXPECT_EQ(rig.link.opens.size(), 2u);
  EXPECT_EQ(rig.host.sleeps, std::vector<uint32_t>{300});
  rig.link.failOpens = 2;
  rig.host.sleeps.clear();
  EXPECT_FALSE(rig.session->Open("COM5", LineSettings{}));
  EXPECT_EQ(rig.link.opens.size(), 4u);
  EXPECT_EQ(rig.host.sleeps, std::vector<uint32_t>{300});
}

}  // namespace
