#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "link/link.h"
#include "link/link_session.h"
#include "protocol/commands.h"
#include "protocol/search_stepping.h"
#include "setup/engine/page_values.h"
#include "setup/engine/setting_rows.h"

class Host;
class SetupAutoSearch;
class View;

// Which port and line settings the link was last opened with (list positions and the values
// handed to the link). The engine reopens the link whenever the panel differs from it.
struct OpenLineRecord {
  std::string portName;
  int baudIndex = -1;
  int dataBitsIndex = -1;
  int parityIndex = -1;
  int stopBitsIndex = -1;
  int baud = -1;
  int dataBits = -1;
  int parity = -1;
  int stopBits = -1;

  // The four list positions and the values the link is given for them.
  void SetLine(int baudPosition, int dataBitsPosition, int parityPosition, int stopBitsPosition);
};

// Window timers of the setting program's main dialog.
namespace setup_timer {
inline constexpr int kResponse = 1;
inline constexpr int kBlink = 2;  // the search status
inline constexpr uint32_t kBlinkMs = 250;
}  // namespace setup_timer

// How an exchange ended, for the callers that run exchanges one after another (tagprep-cli).
enum class ExchangeOutcome {
  kOk,           // the chain completed ("OK", "OK(RD)", "OK(WR)", firmware shown, device found)
  kDeviceError,  // an error status; its message was shown
  kNoAnswer,     // a time-out; its message was shown
  kNotStarted,   // the link check failed (227, 228, port + 139) or the engine was busy
  kStopped,      // the auto-search was stopped
  kNotFound,     // the auto-search tried every combination, or the found device went silent
  kAbandoned,    // a page exchange gave way to an auto-search
  kPortLost,     // the port went away during the exchange (port + 139 was shown)
};

// The setting program's device exchanges (what CvelsetDlg does on a link notification, an
// exchange request, a timer and the firmware button), driven by those events on the owner's
// thread. It talks to the device
// through `link`, writes result labels through `view` (controls named with ControlOf), shows
// messages through `host` and reads and updates the panel and page values of `values`.
class ExchangeEngine {
 public:
  // Hands a task over to the owner's thread (a queued event); the link's notifications come
  // through it, since they arrive on the link's own thread.
  using Post = std::function<void(std::function<void()>)>;

  ExchangeEngine(Host& host, View& view, Link& link, SetupValues& values, Post post);
  ~ExchangeEngine();

  ExchangeEngine(const ExchangeEngine&) = delete;
  ExchangeEngine& operator=(const ExchangeEngine&) = delete;

  // debug.ini [DEBUG] LOG and PATH: a nonzero switch turns the frame trace on whenever the link
  // is opened for an exchange.
  void SetTrace(int traceSwitch, const std::string& folder);

  // The ID change (13) asks the device at `id` instead of the broadcast ID, for a bus with
  // several devices, where all of them would answer the broadcast query. Nothing: broadcast.
  void SetIdChangeAddress(std::optional<uint8_t> id) { idChangeAddress_ = id; }

  // An exchange request: run exchange `request` (1 starts or stops the auto-search). False when
  // nothing was started (busy, unknown request, failed link check).
  bool Request(int request);
  // Button 1065 of the main dialog.
  bool FirmwareCheck();
  // A link notification (a decoded response or a bad line) and a timer's expiry.
  void OnLinkNotification(const LinkNotification& n);
  void OnTimer(int id);

  int RequestNumber() const { return request_; }
  bool Busy() const { return request_ != 0; }
  const OpenLineRecord& OpenLine() const { return record_; }
  uint8_t DeviceId() const { return deviceId_; }

  // What the device last reported: per setting number its value.
  const std::map<int, SettingValue>& ReportedSettings() const { return reported_; }
  const std::string& FirmwareText() const { return firmware_; }
  // The device ID of an answer to the exchange's command that came from another device than the
  // one asked, during the last exchange (nothing when none came).
  std::optional<uint8_t> StrayAnswerId() const { return strayAnswerId_; }
  // Status byte of the last error report (0 when the last exchange had none).
  uint8_t LastStatus() const { return lastStatus_; }

  // The panel's values changed (device-ID change, line change, factory reset, auto-search):
  // the panel redisplays them.
  std::function<void()> onPanelChanged;
  // Every exchange that was started ends exactly once through this.
  std::function<void(int request, ExchangeOutcome)> onExchangeEnd;

  // The message of an error status of exchange `request` whose last frame carried `setting`.
  static std::string ErrorMessage(int request, uint8_t setting, uint8_t status);

 private:
  struct Frame {
    uint8_t deviceId;
    uint8_t command;
    std::vector<uint8_t> data;
  };

  bool CheckLink();
  bool ConfirmFileDeviceId();
  void OnPortLost(const std::string& reason);
  // Opens the record's port at `line` (the session tries once more after a failure).
  bool OpenPort(const LineSettings& line);
  void EnterBusy();
  void EndExchange(ExchangeOutcome outcome);
  void SetLabel(SetupWindow window, int id, const std::string& text);
  void Message(const std::string& text, MsgIcon icon = MsgIcon::kNone);
  void Send(uint8_t deviceId, uint8_t command, std::vector<uint8_t> data, uint32_t timeoutMs);
  uint32_t Timeout() const { return ResponseAllowanceAtPosition(record_.baudIndex); }

  // Setting chains.
  bool SendSetting(std::size_t step);
  std::vector<uint8_t> SettingFrameData(const SettingRow& row) const;

  void OnResponse(const std::vector<uint8_t>& r);
  // Data bytes a successful answer to the last frame must carry to be processed.
  // Whether a successful answer to the last frame carries what this step takes from it.
  bool Complete(const std::vector<uint8_t>& r, bool searching) const;
  void OnSettingReply(const SettingRow& row, const SettingValue& value);
  void ShowFirmware(const std::string& text);
  void OnTimeout();

  Host& host_;
  View& view_;
  Link& link_;
  SetupValues& values_;
  Post post_;

  OpenLineRecord record_;
  int traceSwitch_ = 0;
  std::string traceFolder_;

  int request_ = 0;
  uint8_t deviceId_ = 0;
  uint8_t command_ = 0;
  uint8_t setting_ = 0;
  uint8_t factoryStep_ = 0;
  std::size_t chainStep_ = 0;
  uint8_t lastStatus_ = 0;

  std::optional<uint8_t> idChangeAddress_;
  std::optional<uint8_t> strayAnswerId_;
  std::map<int, SettingValue> reported_;
  std::string firmware_;
  // Opens with its retry, drops notifications of an ended open period, closes with its wait.
  LinkSession session_;
  // Exchange 1; it works with the exchange state above.
  std::unique_ptr<SetupAutoSearch> search_;
  friend class SetupAutoSearch;
};
