#pragma once

#include <QDir>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "controls/image_button.h"
#include "controls/qt_host.h"
#include "controls/static_ex.h"
#include "monitor/shell/main_window.h"
#include "sim/device_model.h"
#include "sim/sim_link.h"

// The simulated device behind a Qt window: each request is handed to the device model and the
// virtual loop is run at once, so the answer is queued to the window like a real port's would
// be; the window's timers run on real time.
class ImmediateSimLink : public Link {
 public:
  ImmediateSimLink(VirtualLoop& loop, SimLink& sim) : loop_(loop), sim_(sim) {}
  bool Open(const std::string& port, const LineSettings& line, LinkNotify notify) override {
    return sim_.Open(port, line, std::move(notify));
  }
  void Close() override { sim_.Close(); }
  bool SetLineSettings(const LineSettings& line) override { return sim_.SetLineSettings(line); }
  void SendRequest(uint8_t id, uint8_t command, const uint8_t* data, std::size_t n) override {
    sim_.SendRequest(id, command, data, n);
    loop_.RunUntilIdle();
  }
  using Link::SendRequest;
  void EnableTrace(const std::string& folder) override { sim_.EnableTrace(folder); }
  bool IsOpen() const override { return sim_.IsOpen(); }
  std::string OpenFailureReason() const override { return sim_.OpenFailureReason(); }

 private:
  VirtualLoop& loop_;
  SimLink& sim_;
};

// Records every message box and answers from a script (OK, or Cancel for the question).
struct CapturedBoxes {
  struct Box {
    std::string text, caption;
    MsgButtons buttons;
    MsgIcon icon;
  };
  CapturedBoxes() {
    QtHost::messageHook() = [this](const std::string& text, const std::string& caption,
                                   MsgButtons buttons, MsgIcon icon) {
      boxes.push_back({text, caption, buttons, icon});
      if (!answers.empty()) {
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
      }
      return buttons == MsgButtons::kOk ? MsgResult::kOk : MsgResult::kCancel;
    };
    QtHost::fileHook() = [this](bool save, const FileDialogRequest& r) {
      fileRequests.push_back({save, r});
      std::optional<std::string> p;
      if (!paths.empty()) {
        p = paths.front();
        paths.pop_front();
      }
      return p;
    };
  }
  ~CapturedBoxes() {
    QtHost::messageHook() = nullptr;
    QtHost::fileHook() = nullptr;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Box& b : boxes) out.push_back(b.text);
    return out;
  }

  std::vector<Box> boxes;
  std::deque<MsgResult> answers;
  std::deque<std::optional<std::string>> paths;
  std::vector<std::pair<bool, FileDialogRequest>> fileRequests;
};

// A working folder of its own with debug.ini and the settings folder "INI".
class WorkFolder {
 public:
  WorkFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("tagscope_gui_" + std::to_string(stamp) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(path_ / "INI");
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }
  // `name` with "/" between its parts, as the platform writes it.
  std::string File(const std::string& name) const {
    return (path_ / std::filesystem::path(name).make_preferred()).string();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

// The main window on a simulated device at COM3 (115,200 8N1, ID 0, one tag).
struct TagscopeRig {
  explicit TagscopeRig(const std::string& settingsFile = DefaultSettings(), bool portFails = false,
                       const std::string& debugIni = "")
      : device(Config()) {
    if (!settingsFile.empty()) folder.Write("INI/TAGSCOPE.ini", settingsFile);
    if (!debugIni.empty()) folder.Write("debug.ini", debugIni);
    if (portFails) sim.failingPorts = {"COM3"};
    MakeWindow();
  }

  // A window of the program's next start in the same folders (the one before must be gone).
  void MakeWindow() {
    CvelkorDlg::Options o;
    o.link = std::make_unique<ImmediateSimLink>(loop, sim);
    o.workingFolder = folder.Path();
    o.userSettingsFolder = folder.Path() + "/user";
    o.services.makeLink = [this] { return std::make_unique<ImmediateSimLink>(loop, dialogSim); };
    o.services.listPorts = [] { return std::vector<std::string>{"COM3", "COM7"}; };
    o.services.adapterPort = [](const std::vector<std::string>&) { return std::string("COM3"); };
    o.services.programName = "tagscope";
    o.returnedPort = [this](const PortIdentity& p) { return portBack ? p.port : std::string(); };
    window = std::make_unique<CvelkorDlg>(std::move(o));
    window->Initialize();
    window->show();
    exposed = QTest::qWaitForWindowExposed(window.get());
  }

  static DeviceConfig Config() {
    DeviceConfig c;
    c.line.baud = 9;  // reads as 115,200 bit/s
    return c;
  }
  // Port COM3, no wait between commands, four cycles.
  static std::string DefaultSettings() {
    return "[COM]\r\nNAME=COM3\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=4\r\n[COMMON]\r\n"
           "NEXT_WAIT=0\r\n";
  }

  void Click(int id) { QTest::mouseClick(window->Button(id), Qt::LeftButton); }
  bool WaitState(RunStateValue state, int ms = 20000) {
    return QTest::qWaitFor([&] { return window->RunState() == state; }, ms);
  }
  std::string Text(int id) const { return window->View().Text(id); }
  bool Enabled(int id) const { return window->View().Enabled(id); }
  int Image(int id) const { return window->View().Images(id)[0]; }
  // Writes the window as it is now to the screenshot folder.
  void Shot(const QString& name) const {
    QDir().mkpath(CORVANE_SCREENSHOT_DIR);
    window->grab().save(QString(CORVANE_SCREENSHOT_DIR) + "/" + name);
  }

  CapturedBoxes boxes;
  WorkFolder folder;
  VirtualLoop loop;
  DeviceModel device;
  SimLink sim{loop, device};
  SimLink dialogSim{loop, device};
  bool portBack = true;  // a lost port is there again under its name
  std::unique_ptr<CvelkorDlg> window;
  bool exposed = false;
};
