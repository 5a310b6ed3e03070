// The program as it runs: its own Qt host and serial link, talking to the simulated device on a
// pseudo-terminal. Real time, so only short exchanges at the device's own line settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QMessageBox>
#include <thread>

#include "controls/qt_host.h"
#include "setup_gui_rig.h"
#include "sim/pty_server_linux.h"

namespace {

using W = SetupWindow;

// Runs the Qt events until `done` holds or five seconds passed.
bool WaitFor(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) QTest::qWait(5);
  return done();
}

TEST(PtyRoundTrip, FirmwareCheckAndAPageReadOverASerialLink) {
  DeviceModel device;
  PtyServer server(device);
  ASSERT_TRUE(server.OpenPty());
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  std::thread serving([&] { server.Serve(stop[0]); });

  {
    QTemporaryDir dir;
    SetupDialogEnvironment env;
    env.listPorts = [&] { return std::vector<std::string>{server.Path()}; };
    env.findAdapterPort = [](const std::vector<std::string>&) { return std::string(); };
    env.currentDir = dir.path().toStdString();
    CvelsetDlg dialog(env);
    std::vector<QString> boxes;
    dialog.OwnHost()->runDialog = [&](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes.push_back(box->text());
      return int(QMessageBox::Ok);
    };
    dialog.show();

    QTest::mouseClick(dialog.Control(1065), Qt::LeftButton);
    auto* firmware = qobject_cast<CStaticEx*>(dialog.Control(1086));
    EXPECT_TRUE(WaitFor([&] { return !dialog.Engine().Busy(); }));
    EXPECT_EQ(firmware->text(), Qs(device.Firmware()));

    dialog.Tabs()->setCurrentIndex(static_cast<int>(W::kIso15693));
    QTest::mouseClick(dialog.Control(ControlOf(W::kIso15693, 1046)), Qt::LeftButton);
    auto* result = qobject_cast<CStaticEx*>(dialog.Control(ControlOf(W::kIso15693, 1075)));
    EXPECT_TRUE(WaitFor([&] { return result->text() == "OK(RD)"; }));
    EXPECT_EQ(qobject_cast<CStaticEx*>(dialog.Control(ControlOf(W::kIso15693, 1047)))->text(), "7");
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].toStdString());
  }

  const char c = 1;
  ASSERT_EQ(write(stop[1], &c, 1), 1);
  serving.join();
  close(stop[0]);
  close(stop[1]);
}

}  // namespace
