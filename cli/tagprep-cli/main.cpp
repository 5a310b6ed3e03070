// tagprep-cli: the initial-setting engine on the command line, one device per command or one
// unit after another, for production lines that write the same initial settings into many
// reader/writers (and survey the devices of a bus).
#include <iostream>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/string_table.h"
#include "base/utf8_args.h"
#include "cli/tagprep-cli/console.h"
#include "cli/tagprep-cli/tagprep_options.h"
#include "cli/tagprep-cli/tagprep_runner.h"
#include "link/port_discovery.h"
#include "link/serial_link.h"
#include "resources/string_tables.h"

// Object order matters here: the runner is built after the loop, the host and the link it refers
// to, so it is destroyed before them.
int main(int argc, char** argv) {
  TagprepOptions options;
  std::string error;
  UseUtf8Console();
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::string language;
  // Language goes first: ParseTagprepOptions has no branch for --lang and would refuse it as an
  // unexpected argument.
  if (!TakeLanguageOption(args, language, error)) {
    std::cerr << "tagprep-cli: " << error << "\n" << TagprepUsage();
    return kTagprepUsage;
  }
  InstallSetupTexts(TextLanguageAtStart(language, "debug.ini"));
  if (!ParseTagprepOptions(args, options, error)) {
    std::cerr << "tagprep-cli: " << error << "\n" << TagprepUsage();
    return kTagprepUsage;
  }
  // Must follow the parse, which resets `options` to its defaults.
  TakeEnvironment(options, Utf8Environment);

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
  // Progress uses stderr, so its carriage returns stay out of redirected results.
  if (StderrIsTerminal()) runner.progress = &std::cerr;
  // The handler is installed for line mode alone; the other commands keep the default Ctrl-C,
  // which ends them at once.
  if (options.command == TagprepOptions::Command::kLine) {
    runner.in = &std::cin;
    runner.interrupted = Interrupted;
    runner.colour = StdoutIsTerminal() && EnableColour();
    CatchInterrupt();
  }
  host.onTimer = [&runner](int id) { runner.OnTimer(id); };
  const int code = runner.Run(options);
  // The callback holds a reference to `runner`, which is destroyed before `host`; clearing it
  // leaves no dangling call.
  host.onTimer = nullptr;
  return code;
}
