// corvane-cmd: sends one request to a Corvane R/W and prints the frame sent, every line received
// and the decoded fields of the answer.
#include <cstdio>
#include <string>
#include <vector>

#include "base/console_output.h"
#include "base/event_loop.h"
#include "base/utf8_args.h"
#include "cli/corvane-cmd/cmd_options.h"
#include "cli/corvane-cmd/cmd_output.h"
#include "cli/corvane-cmd/trace_folder.h"
#include "link/device_frame.h"
#include "link/serial_link.h"
#include "protocol/commands.h"
#include "resources/string_tables.h"

namespace {

void PrintLine(const std::string& line) {
  PutText(stdout, line);
  PutText(stdout, "\n");
  std::fflush(stdout);
}

// Handles the link's notifications on the loop thread until one of them ends the exchange.
class Exchange {
 public:
  Exchange(const CmdRequest& request, const TraceFolder& trace) : request_(request), trace_(trace) {
    // A kept trace may already hold lines of earlier runs.
    traceLinesBefore_ = ReceivedTraceLines(trace_.ReadTrace()).size();
  }

  void OnNotification(const LinkNotification& notification) {
    if (notification.IsPortLost()) {
      // No answer can come any more: the port hung up (the device or its adapter went away).
      PrintLine("the port is gone (hung up or removed): no answer");
      if (!notification.reason.empty()) PrintLine(notification.reason);
      exitCode_ = kExitNoAnswer;
      return;
    }
    const std::vector<std::string> traced = ReceivedTraceLines(trace_.ReadTrace());
    const std::size_t index = traceLinesBefore_ + received_++;
    std::string text;
    if (index < traced.size()) {
      text = traced[index];
    } else if (!notification.IsBadLine()) {
      text = ReencodedLine(notification.bytes);
    } else {
      text = "(text of the bad line not available)";
    }
    PrintLine(ReceivedLine(text));

    if (notification.IsBadLine()) {
      PrintLine("bad line: check byte, sum or end character wrong");
      exitCode_ = kExitBadLine;
      return;
    }
    const std::vector<uint8_t>& r = notification.bytes;
    if (!IsAnswerTo(r, request_.deviceId, request_.command)) {
      // Another device's answer or a late one: shown, but the wait goes on.
      PrintLine("not the answer to this request (device ID or command differs)");
      return;
    }
    for (const std::string& line : DescribeAnswer(request_.command, request_.data, r)) {
      PrintLine(line);
    }
    exitCode_ = ExitCodeForAnswer(r);
  }

  bool Done() const { return exitCode_ >= 0; }
  int ExitCode() const { return exitCode_; }

 private:
  const CmdRequest& request_;
  const TraceFolder& trace_;
  std::size_t traceLinesBefore_ = 0;
  std::size_t received_ = 0;
  int exitCode_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  UseUtf8Console();
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::string language, languageError;
  if (!TakeLanguageOption(args, language, languageError)) {
    PrintText(stderr, "corvane-cmd: %s\n%s", languageError.c_str(), CmdUsage().c_str());
    return kExitUsage;
  }
  InstallSetupTexts(TextLanguageAtStart(language, "debug.ini"));
  const CmdParse parse = ParseCmdArgs(args);
  if (parse.kind == CmdParse::Kind::kHelp) {
    PutText(stdout, CmdUsage());
    return kExitStatusZero;
  }
  if (parse.kind == CmdParse::Kind::kError) {
    PrintText(stderr, "corvane-cmd: %s\n%s", parse.error.c_str(), CmdUsage().c_str());
    return kExitUsage;
  }
  const CmdRequest& request = parse.request;

  // The loop outlives the link: the link's read thread posts into it until Close returns.
  EventLoop loop;
  TraceFolder trace(request.traceFolder);
  Exchange exchange(request, trace);
  SerialLink link;
  if (!trace.Folder().empty()) link.EnableTrace(trace.Folder());

  const bool opened = link.Open(request.port, request.line, [&loop, &exchange](LinkNotification n) {
    loop.Post([&exchange, n = std::move(n)] { exchange.OnNotification(n); });
  });
  if (!opened) {
    // The system's reason on a line of its own: a missing, a busy and a forbidden port differ.
    PrintText(stderr, "corvane-cmd: cannot open the port %s\n", request.port.c_str());
    const std::string reason = link.OpenFailureReason();
    if (!reason.empty()) PrintText(stderr, "%s\n", reason.c_str());
    return kExitUsage;
  }

  PrintLine(SentLine(EncodeRequest(request.deviceId, request.command, request.data)));
  link.SendRequest(request.deviceId, request.command, request.data);
  const uint32_t timeoutMs = CmdTimeoutMs(request);
  const bool answered = loop.RunUntil([&exchange] { return exchange.Done(); }, timeoutMs);
  link.Close();
  if (!answered) {
    PrintLine("no answer within " + std::to_string(timeoutMs) + " ms");
    return kExitNoAnswer;
  }
  return exchange.ExitCode();
}
