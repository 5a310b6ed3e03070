#pragma once

#include <functional>
#include <string>

#include "link/link.h"
#include "monitor/engine/debug_switches.h"
#include "monitor/settings/monitor_settings.h"

class Host;
class View;

enum class StartupFileResult {
  kNone,     // no settings file in the folder: program defaults
  kRead,     // read into the live record
  kRefused,  // VERSION below 110: program defaults, message shown
};

// Reads the settings file at `path` (empty: none) into `live` as the start-up does: a refused
// file empties `currentPath` and shows the format message; a read file becomes `currentPath`.
// `testCountText` becomes TEST_COUNT as "%d" when the file is read.
StartupFileResult LoadStartupSettingsFile(const std::string& path, MonitorSettings& live,
                                          std::string& currentPath, std::string& testCountText,
                                          Host& host);

// The device ID label and the test-count box after the settings were read.
void ShowSettingsOnWindow(const MonitorSettings& live, const std::string& testCountText,
                          View& view);

enum class PortOpenResult { kOpened, kFailed, kNoPort };

// Looks up the adapter's port among the present ports (ListComPorts + FindAdapterPort).
std::string AdapterPortOfSystem();

// Opens the main link as the start-up does: with an empty NAME the adapter's port is looked up
// first (`adapterPort`); on success the trace follows LOG/PATH and "実行" is enabled; on failure
// the name followed by "がオープンできません" is shown.
PortOpenResult OpenMainPort(MonitorSettings& live, Link& link, LinkNotify notify,
                            const DebugSwitches& debug, Host& host, View& view,
                            const std::function<std::string()>& adapterPort);

// The endless-mode label 1087 ("永久モード"), shown only in the endless mode.
void ShowEndlessModeLabel(const DebugSwitches& debug, View& view);

// The dialog's load button: `path` becomes `currentPath`; a file that is not a settings file of
// this program shows "Corvane R/W の設定ファイルではありません" and changes no field.
bool LoadSettingsForDialog(const std::string& path, SettingsWorkingCopy& copy,
                           std::string& currentPath, Host& host);

// The whole start-up load: newest file of `settingsFolder`, the window refresh, the port.
PortOpenResult StartupLoad(const std::string& settingsFolder, MonitorSettings& live,
                           std::string& currentPath, std::string& testCountText, Link& link,
                           LinkNotify notify, const DebugSwitches& debug, Host& host, View& view,
                           const std::function<std::string()>& adapterPort);
