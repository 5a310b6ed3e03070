#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/qt_host.h"
#include "controls/qt_view.h"
#include "monitor/engine/param_search.h"
#include "monitor/settings/monitor_settings.h"

class CDevice;
class CIso;
class CStaticEx;
class Link;
class QPushButton;
class QTabWidget;

// What the parameter dialog (and the main window's start-up) take from the system: the dialog's
// link, the ports present and the adapter's port among them. Tests hand in simulated ones.
struct SettingsDialogServices {
  std::function<std::unique_ptr<Link>()> makeLink;
  std::function<std::vector<std::string>()> listPorts;
  std::function<std::string(const std::vector<std::string>&)> adapterPort;
  // Caption of the integer messages of the edits: the program file's name without extension.
  std::string programName;
};
// SerialLink, ListComPorts, FindAdapterPort and the running program's name.
SettingsDialogServices DefaultSettingsServices();

// "パラメータ設定": the modal parameter dialog with its tab control, the device page (tab 0) and
// the ISO15693 page (tab 1), loading and saving settings files, the firmware query and the
// auto-search. It edits a working copy; the main window takes it back after "適用".
class CSetting : public QDialog, public ParamSearchPages {
 public:
  CSetting(QWidget* parent, const SettingsDialogServices& services,
           const std::string& settingsFolder, const std::string& currentPath,
           const SettingsWorkingCopy& copy);
  ~CSetting() override;

  const SettingsWorkingCopy& WorkingCopy() const { return copy_; }
  const std::string& CurrentPath() const { return currentPath_; }

  CDevice* DeviceTab() const { return device_; }
  CIso* IsoTab() const { return iso_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* Button(int id) const;
  CStaticEx* FirmwareLabel() const { return firmwareLabel_; }
  ParamSearch& Search() { return *search_; }
  QtHost& Host() { return *host_; }

  // The buttons.
  void OnLoad();
  void OnSave();

  // ParamSearchPages, also used by the buttons.
  bool CollectPages() override;
  void FillPages() override;

  void accept() override;  // "適用": only when the pages collect
  void done(int result) override;

  bool LowBaudChecked() override;
  void ShowDeviceId(int id) override;

 private:
  FileDialogRequest FileRequest() const;

  SettingsDialogServices services_;
  std::string settingsFolder_;
  std::string currentPath_;
  SettingsWorkingCopy copy_;
  std::unique_ptr<Link> link_;
  std::unique_ptr<QtHost> host_;
  QtView view_;
  QTabWidget* tabs_ = nullptr;
  CDevice* device_ = nullptr;
  CIso* iso_ = nullptr;
  CStaticEx* firmwareLabel_ = nullptr;
  std::map<int, QPushButton*> buttons_;
  std::unique_ptr<ParamSearch> search_;
  bool closed_ = false;
};
