/*
 * Takes the monitor from a settings folder to an open port: the newest file is read into the live
 * record, the window shows the values, and the link is opened with them. StartupLoad fixes that
 * order because OpenMainPort takes the port name and line parameters from the record the file has
 * just filled. An absent or refused file does not stop the sequence; the port is then tried with
 * what the record already held. LoadSettingsForDialog is a separate path that fills a dialog's
 * working copy and never touches the live record.
 */
#include "monitor/engine/startup_load.h"

#include <vector>

#include "base/host.h"
#include "base/profile_file.h"
#include "base/string_table.h"
#include "base/view.h"
#include "link/port_discovery.h"
#include "link/port_error.h"
#include "monitor/engine/control_ids.h"

StartupFileResult LoadStartupSettingsFile(const std::string& path, MonitorSettings& live,
                                          std::string& currentPath, std::string& testCountText,
                                          Host& host) {
  currentPath = path;
  if (path.empty()) return StartupFileResult::kNone;
  ProfileDocument doc;
  doc.Load(path);
  // The version is tested before any key is read, so a refused file leaves `live` and
  // `testCountText` exactly as they were.
  if (SettingsVersion(doc) < kMinSettingsVersion) {
    currentPath.clear();
    host.MessageBox(LoadText(str::kBadIniFormat), LoadText(str::kCaption), MsgButtons::kOk,
                    MsgIcon::kNone);
    return StartupFileResult::kRefused;
  }
  ReadSettingsKeys(doc, live);
  testCountText = std::to_string(live.testCount);
  return StartupFileResult::kRead;
}

void ShowSettingsOnWindow(const MonitorSettings& live, const std::string& testCountText,
                          View& view) {
  view.SetText(ctl::kDeviceId, std::to_string(live.id));
  view.SetText(ctl::kCountBox, testCountText);
}

std::string AdapterPortOfSystem() {
  std::vector<std::string> ports;
  ListComPorts(ports);
  return FindAdapterPort(ports);
}

PortOpenResult OpenMainPort(MonitorSettings& live, Link& link, LinkNotify notify,
                            const DebugSwitches& debug, Host& host, View& view,
                            const std::function<std::string()>& adapterPort) {
  // The name found is stored in the live record, so it stays there after this call even if opening
  // fails. An empty `adapterPort` function skips the lookup, and a name already present is never
  // replaced.
  if (live.name.empty() && adapterPort) live.name = adapterPort();
  if (live.name.empty()) return PortOpenResult::kNoPort;
  if (!link.Open(live.name, LineOf(live), std::move(notify))) {
    host.MessageBox(WithOsReason(live.name + LoadText(str::kCannotOpen), link.OpenFailureReason()),
                    LoadText(str::kCaption), MsgButtons::kOk, MsgIcon::kNone);
    return PortOpenResult::kFailed;
  }
  if (debug.log != 0) link.EnableTrace(debug.path);
  view.SetEnabled(ctl::kStart, true);
  return PortOpenResult::kOpened;
}

PortOpenResult StartupLoad(const std::string& settingsFolder, MonitorSettings& live,
                           std::string& currentPath, std::string& testCountText, Link& link,
                           LinkNotify notify, const DebugSwitches& debug, Host& host, View& view,
                           const std::function<std::string()>& adapterPort) {
  // Only a file that was read refreshes the window; with no file or a refused one, the ID label
  // and count box keep their present texts.
  if (LoadStartupSettingsFile(NewestSettingsFile(settingsFolder), live, currentPath, testCountText,
                              host) == StartupFileResult::kRead) {
    ShowSettingsOnWindow(live, testCountText, view);
  }
  return OpenMainPort(live, link, std::move(notify), debug, host, view, adapterPort);
}

bool LoadSettingsForDialog(const std::string& path, SettingsWorkingCopy& copy,
                           std::string& currentPath, Host& host) {
  currentPath = path;
  // Reading goes into a duplicate, so a failure at either check below leaves the caller's copy
  // unchanged; it is replaced only at the end.
  SettingsWorkingCopy read = copy;
  if (!ReadSettingsFile(path, read)) {
    host.MessageBox(LoadText(str::kNotSettingsFile), LoadText(str::kCaption), MsgButtons::kOk,
                    MsgIcon::kNone);
    return false;
  }
  // A choice outside its list would show as a list without a selection and reach the device as
  // a code it does not define: the file is not taken, and the message names each such value.
  if (const std::vector<ListValue> outside = ValuesOutsideLists(read.values); !outside.empty()) {
    std::string text = LoadText(str::kValuesNotListed);
    for (const ListValue& v : outside) {
      // Comparing addresses finds the first entry, which needs no line break before it. This works
      // only while `v` is a reference into `outside`; a copy would never match.
      if (&v != &outside.front()) text += "\n";
      text += "[" + v.section + "] " + v.key + "=" + std::to_string(v.value);
    }
    host.MessageBox(text, LoadText(str::kCaption), MsgButtons::kOk, MsgIcon::kWarning);
    return false;
  }
  copy = read;
  return true;
}

void ShowEndlessModeLabel(const DebugSwitches& debug, View& view) {
  if (debug.infinite == 0) return;
  view.SetText(ctl::kEndlessLabel, LoadText(str::kEndlessMode));
  view.SetVisible(ctl::kEndlessLabel, true);
}
