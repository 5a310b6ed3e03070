// tagprep-cli: the initial-setting engine on the command line, one device per command, for
// production lines that write the same initial settings into many reader/writers (and survey
// the devices of a bus).
#include <iostream>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/string_table.h"
#include "base/utf8_args.h"
#include "cli/tagprep-cli/tagprep_options.h"
#include "cli/tagprep-cli/tagprep_runner.h"
#include "link/port_discovery.h"
#include "link/serial_link.h"
#include "resources/string_tables.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  SetStringTable(SetupStringTable());
  TagprepOptions options;
  std::string error;
  UseUtf8Console();
  if (!ParseTagprepOptions(Utf8Arguments(argc, argv), options, error)) {
    std::cerr << "tagprep-cli: " << error << "\n" << TagprepUsage();
    return kTagprepUsage;
  }

  EventLoop loop;
  ConsoleHost host(loop);
  SerialLink link(kSetupPartialLinePauseMs);
  TagprepRunner runner(
      host, link, [&loop](std::function<void()> task) { loop.Post(std::move(task)); },
      [&loop](const std::function<bool()>& done) { loop.RunUntil(done, 3'600'000); }, std::cout,
      [](std::string& adapter) {
        std::vector<std::string> ports;
        ListComPorts(ports);
        adapter = FindAdapterPort(ports);
        return ports;
      });
  runner.traceToFile = [&link](const std::string& path) { link.EnableTraceFile(path); };
  if (StderrIsTerminal()) runner.progress = &std::cerr;
  host.onTimer = [&runner](int id) { runner.OnTimer(id); };
  const int code = runner.Run(options);
  host.onTimer = nullptr;
  return code;
}
