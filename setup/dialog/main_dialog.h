#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/qt_view.h"
#include "setup/engine/exchange_engine.h"
#include "setup/engine/init_settings_file.h"
#include "setup/engine/page_values.h"

class CComAll;
class CStaticEx;
class Host;
class Link;
class QKeyEvent;
class QTabWidget;
class QtHost;
class SerialLink;
class SetupPage;

// What the main dialog runs on. Every part left empty is the program's own: a QtHost of the
// dialog, a SerialLink of the setting program, notifications queued to the dialog's thread, the
// ports the system lists, the adapter found among them and the process's current directory.
struct SetupDialogEnvironment {
  Host* host = nullptr;
  Link* link = nullptr;
  ExchangeEngine::Post post;
  std::function<std::vector<std::string>()> listPorts;
  std::function<std::string(const std::vector<std::string>&)> findAdapterPort;
  std::string currentDir;
};

// The setting program's main dialog: the picture, the current-settings panel, the tab control
// with the eight setting pages, the firmware check and the two file buttons. It owns the values
// of the panel and the pages, the exchange engine and the settings file, maps the control
// numbers of the engine to its widgets and forwards the events of its windows to them.
class CvelsetDlg : public QDialog {
 public:
  static constexpr int kPageCount = 8;

  explicit CvelsetDlg(const SetupDialogEnvironment& environment = {}, QWidget* parent = nullptr);
  ~CvelsetDlg() override;

  // An exchange request posted by a page or the panel: runs exchange `request` (1 starts or
  // stops the auto-search).
  void OnExchangeRequest(int request);
  // A timer of the dialog expired (ids of setup_timer).
  void OnTimer(int id);
  // The panel's baud position as the pages ask for it, 0 when its list has no selection.
  int PanelBaudPosition() const;

  int CurrentTab() const { return currentTab_; }
  QTabWidget* Tabs() const { return tabs_; }
  SetupPage* Page(int tab) const { return pages_[static_cast<std::size_t>(tab)]; }
  CComAll* Panel() const { return panel_; }
  // A control by its engine number (ControlOf; main-dialog controls by their own number).
  QWidget* Control(int control) const { return view_.Widget(control); }

  SetupValues& Values() { return values_; }
  ExchangeEngine& Engine() { return *engine_; }
  InitSettingsFile& SettingsFile() { return *file_; }
  // The dialog's own host, when it runs on one (nullptr when the environment gave a host).
  QtHost* OwnHost() const { return ownHost_.get(); }
  int TraceSwitch() const { return traceSwitch_; }
  const std::string& TraceFolder() const { return traceFolder_; }

 protected:
  // Enter and Escape go to the focused control as ordinary keys: they neither press a button
  // nor close the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildLayout();
  void OnTabChanged(int index);
  void ShowAllValues();
  void Save();
  void PostRequest(int request);
  void ReadDebugSwitches();

  std::unique_ptr<QtHost> ownHost_;
  std::unique_ptr<SerialLink> ownLink_;
  Host* host_ = nullptr;
  Link* link_ = nullptr;
  std::string currentDir_;

  SetupValues values_;
  QtView view_;
  std::unique_ptr<ExchangeEngine> engine_;
  std::unique_ptr<InitSettingsFile> file_;
  int traceSwitch_ = 0;
  std::string traceFolder_;

  QTabWidget* tabs_ = nullptr;
  std::array<SetupPage*, kPageCount> pages_{};
  CComAll* panel_ = nullptr;
  CStaticEx* firmware_ = nullptr;
  int currentTab_ = 0;
};
