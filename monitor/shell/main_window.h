#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/qt_host.h"
#include "controls/qt_view.h"
#include "link/port_identity.h"
#include "monitor/engine/debug_switches.h"
#include "monitor/engine/sequencer.h"
#include "monitor/settings/monitor_settings.h"
#include "monitor/shell/run_journal_keeper.h"
#include "monitor/shell/setting_dialog.h"

class CChartWindow;
class CEditEx;
class CImageButton;
class CStaticEx;
class Link;
class NoticeLabel;

// The monitoring program's one window: the borderless 953 x 693 panel with its drawn
// background, the result labels, the test-count box and the five image buttons. It owns the
// main link, the live settings, the debug switches and the test sequencer; it forwards the
// buttons, the link's notifications and the timers to the sequencer and implements its view.
class CvelkorDlg : public QDialog {
 public:
  struct Options {
    // The main link; a SerialLink when empty.
    std::unique_ptr<Link> link;
    // What the parameter dialog and the start-up use of the system (ports, links).
    SettingsDialogServices services = DefaultSettingsServices();
    // The working folder; the current directory when empty.
    std::string workingFolder;
    // Where a lost port is back (ReturnedPort of the system when empty).
    std::function<std::string(const PortIdentity&)> returnedPort;
    // Where the program keeps the places of its windows; the user's settings folder when empty.
    std::string userSettingsFolder;
  };

  CvelkorDlg();
  explicit CvelkorDlg(Options options);
  ~CvelkorDlg() override;

  // The dialog initialisation: debug switches, settings folder, settings file, port, title.
  void Initialize();

  // The looks of a run state (requests 0-6) and the device-ID label.
  void SetRunState(RunRequest request) { sequencer_->SetRunState(request); }
  void ShowDeviceId();

  // Button handlers, as the clicks call them.
  void OnSettings();
  // The save button: true when a report was written.
  bool OnSave();
  // The chart button: shows the chart window (made on first use: where the user last left it,
  // or else beside this window; where it was when shown again).
  void OnChart();
  // Null until the chart button was first pressed.
  CChartWindow* ChartWindow() const { return chart_; }

  RunStateValue RunState() const { return sequencer_->RunState(); }
  const MonitorSettings& Settings() const { return live_; }
  const std::string& SettingsFolder() const { return settingsFolder_; }
  const std::string& CurrentSettingsPath() const { return currentPath_; }
  const DebugSwitches& Debug() const { return debug_; }
  TestSequencer& Sequencer() { return *sequencer_; }
  QtView& View() { return view_; }
  QtHost& Host() { return *host_; }
  Link& MainLink() { return *link_; }
  CImageButton* Button(int id) const;
  CStaticEx* Label(int id) const;
  CEditEx* CountBox() const { return countBox_; }

  // Offers to make the report of each run its journal holds, left behind in the report folders
  // by a window that ended without one (a crash, a power cut, a kill). Asked once the window is
  // up after Initialize.
  void OfferRecovery();
  // The folder of a fresh run's journal.
  std::string JournalFolder() const;
  // What the notice says of the run's journal: empty while it is written.
  std::string JournalNotice() const;
  RunJournalKeeper& Journal() { return *journal_; }

  // Called with the parameter dialog while it is open (tests drive it from here).
  std::function<void(CSetting&)> onSettingsDialog;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void CreateControls();
  CStaticEx* AddLabel(int id, const QRect& rect, int fontHeight, uint32_t textColor, int background,
                      bool border, Qt::Alignment align = Qt::AlignCenter);
  void AddButton(int id, const char* caption, QPoint at, const int images[3], bool enabled);
  void OnLinkNotification(LinkNotification n);
  LinkNotify Notifier();
  void ReopenLink();
  // A run's lost port, looked for and opened again at the same line settings (RECONNECT).
  std::optional<std::string> ReopenLostPort();
  void OfferRecoveryOf(const std::string& journal);

  Options options_;
  std::unique_ptr<Link> link_;
  std::unique_ptr<QtHost> host_;
  QtView view_;
  MonitorSettings live_;
  DebugSwitches debug_;
  std::string workingFolder_;
  std::string settingsFolder_;
  std::string currentPath_;
  std::string testCountText_ = "100";
  PortIdentity portIdentity_;  // of the port the link was opened last with
  std::unique_ptr<TestSequencer> sequencer_;
  std::unique_ptr<RunJournalKeeper> journal_;
  NoticeLabel* notice_ = nullptr;
  CChartWindow* chart_ = nullptr;  // a window of its own, owned here: reads the sequencer's store
  QPixmap background_;
  CEditEx* countBox_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
  bool timerResolution_ = false;
};
