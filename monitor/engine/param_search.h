#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/link_session.h"
#include "protocol/search_stepping.h"

class Host;
class View;
struct SettingsWorkingCopy;

// Controls the firmware query and the auto-search write to, in the parameter dialog's view. The
// device page's controls reuse numbers of the dialog (1065 is the firmware button of the dialog
// and the search button of the page), so the page's are folded into the view as 10000 + number.
namespace param_ids {
inline constexpr int kFirmwareButton = 1065;
inline constexpr int kFirmwareLabel = 1086;
inline constexpr int kPageBase = 10000;
inline constexpr int kSearchButton = kPageBase + 1065;
inline constexpr int kSearchStatus = kPageBase + 1082;
}  // namespace param_ids

// Timers of the parameter dialog.
inline constexpr int kParamResponseTimer = 1;
inline constexpr int kParamBlinkTimer = 2;
inline constexpr uint32_t kBlinkPeriodMs = 250;

// What the exchanges ask of the dialog's two pages.
class ParamSearchPages {
 public:
  virtual ~ParamSearchPages() = default;
  // Takes both pages into the working copy with validation; false after the message of the
  // field at fault.
  virtual bool CollectPages() = 0;
  // Puts the working copy into both pages.
  virtual void FillPages() = 0;
  // Reads the device page's controls into its fields; the state of "低ボーレートの検索".
  virtual bool LowBaudChecked() = 0;
  // The device page's ID field becomes `id` and the page writes its fields into its controls.
  virtual void ShowDeviceId(int id) = 0;
};

// The firmware query ("FW確認") and the auto-search of the parameter dialog, over the dialog's
// own link. Driven by the search request of the device page, the firmware button, the link's
// notifications and the dialog's timers 1 (response wait, one-shot) and 2 (250 ms blinking).
class ParamSearch {
 public:
  // Hands a task over to the owner's thread; the link's notifications come through it, since
  // they arrive on the link's own thread.
  using Post = std::function<void(std::function<void()>)>;

  ParamSearch(Host& host, Link& link, View& view, SettingsWorkingCopy& copy,
              ParamSearchPages& pages, Post post);
  ~ParamSearch();

  ParamSearch(const ParamSearch&) = delete;
  ParamSearch& operator=(const ParamSearch&) = delete;

  // The device page's search button, posted to the dialog: starts a search, or stops the one
  // that runs.
  void OnSearchRequest();
  // "FW確認".
  void OnFirmwareButton();
  void OnLinkNotification(const LinkNotification& n);
  void OnTimer(int id);
  // The dialog closes: its link is closed (and the 300 ms wait follows).
  void OnClose();

  bool Searching() const { return searching_; }
  bool Stopped() const { return stopped_; }
  uint8_t LastCommand() const { return lastCommand_; }
  const SearchPosition& Position() const { return position_; }
  // ID queries sent by the search that runs or ran last.
  int ProbeCount() const { return probes_; }
  const std::string& FirmwareText() const { return firmware_; }

  // Called whenever an exchange ends (found, not found, stopped, failed), for the console and
  // the tests; the dialog itself needs nothing.
  std::function<void()> onEnd;

 private:
  bool OpenWithRetry(const std::string& port, const LineSettings& line);
  void PortLost(const std::string& reason);
  void Send(uint8_t id, uint8_t command, const std::vector<uint8_t>& data, uint32_t waitMs);
  void SendProbe();
  void Step();
  void OnResponse(const std::vector<uint8_t>& r);
  void FirmwareFailed();
  void Finish(int statusTextId);
  void SetStatus(int textId);
  void CloseLink();
  void Ended();

  Host& host_;
  Link& link_;
  View& view_;
  SettingsWorkingCopy& copy_;
  ParamSearchPages& pages_;
  Post post_;

  bool searching_ = false;
  bool stopped_ = false;
  bool blink_ = false;
  bool lowBaud_ = false;
  uint8_t lastCommand_ = 0;
  uint8_t expectedId_ = 0;
  SearchPosition position_;
  std::string port_;  // the port of the exchange that runs
  int probes_ = 0;
  std::string firmware_;
  // Opens with its retry, drops notifications of an ended open period, closes with its wait.
  LinkSession session_;
};
