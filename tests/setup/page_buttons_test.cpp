/*
 * Presses page buttons through PressButton against a virtual host and checks what is posted. A
 * window and a control ID select a request number, and the callback gets that number unless the
 * page's inputs fail their validation, in which case the host shows a warning instead. One table
 * covers the accepted presses, and a single bad time-out covers the refusal.
 */
#include "setup/engine/page_buttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "setup_test_support.h"

namespace {

using W = SetupWindow;

TEST(PageButtons, EveryDeviceButtonPostsItsRequestWithDefaultValues) {
  // Control IDs repeat between windows, so the window is part of the key: 1035 is request 6 on the
  // RF page and 16 on the host page.
  const struct {
    W window;
    int id;
    int request;
  } buttons[] = {
      {W::kMain, 1065, 2},     {W::kPanel, 1065, 1},     {W::kLineSettings, 1012, 14},
      {W::kId, 1012, 13},      {W::kRf, 1033, 17},       {W::kRf, 1035, 6},
      {W::kRf, 1039, 18},      {W::kRf, 1040, 7},        {W::kIso15693, 1038, 20},
      {W::kIso15693, 1043, 9}, {W::kIso15693, 1045, 21}, {W::kIso15693, 1046, 10},
      {W::kIso2, 1012, 22},    {W::kIso2, 1078, 11},     {W::kHost, 1028, 15},
      {W::kHost, 1027, 4},     {W::kHost, 1035, 16},     {W::kHost, 1036, 5},
      {W::kEtc, 1069, 19},     {W::kEtc, 1070, 8},       {W::kEtc, 1074, 23},
      {W::kEtc, 1075, 12},     {W::kShip, 1012, 24},
  };
  VirtualLoop loop;
  VirtualHost host(loop);
  SetupValues values;
  for (const auto& b : buttons) {
    std::vector<int> posted;
    const ButtonPress p =
        PressButton(b.window, b.id, values, host, [&](int r) { posted.push_back(r); });
    EXPECT_TRUE(p.posted) << b.id;
    EXPECT_EQ(posted, std::vector<int>{b.request}) << b.id;
    EXPECT_EQ(RequestOfButton(b.window, b.id), b.request);
  }
  // The host is shared by the whole loop, so one stray message from any press fails here.
  EXPECT_TRUE(host.messages.empty());
  // 0 stands for a button without a device request.
  EXPECT_EQ(RequestOfButton(W::kShip, 1013), 0);
}

TEST(PageButtons, AFailedValidationShowsItsMessageAndPostsNothing) {
  VirtualLoop loop;
  VirtualHost host(loop);
  SetupValues values;
  values.panel.baud = 4;  // 9,600 bit/s: the time-outs need 0 or at least 482
  values.host.mainUnitTimeout.text = "481";
  std::vector<int> posted;
  const ButtonPress p =
      PressButton(W::kHost, 1035, values, host, [&](int r) { posted.push_back(r); });
  EXPECT_FALSE(p.posted);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(p.validation.focusId, 1033);
  ASSERT_EQ(host.messages.size(), 1u);
  // Spelled out rather than built from Text, so the number filled in is held too: baud position 4
  // gives 482.
  EXPECT_EQ(
      host.messages[0].text,
      "コマンド受信設定の本体タイムアウトの入力値が範囲外です。\n0または482から16777214までの整"
      "数を入力して下さい。");
  EXPECT_EQ(host.messages[0].caption, Text(138));
  EXPECT_EQ(host.messages[0].icon, MsgIcon::kWarning);

  // Reads go out whatever the inputs hold.
  EXPECT_TRUE(PressButton(W::kHost, 1036, values, host, nullptr).posted);
}

}  // namespace
