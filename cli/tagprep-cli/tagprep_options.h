#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Command line of tagprep-cli (TagprepUsage() has the whole text).
//   tagprep-cli read    [connection] --out FILE [run options]
//   tagprep-cli write   FILE [connection] [--with-id] [--new-id N] [--with-line]
//                       [--allow-defaults] [--no-verify] [run options]
//   tagprep-cli check   FILE [connection] [--allow-defaults] [--expect-sha256 HEX] [run options]
//   tagprep-cli line    FILE [connection] --log FILE [write options] [--check-only]
//                       [--no-serial] [--station S] [--operator O] [--expect-sha256 HEX]
//   tagprep-cli factory [connection] [run options]
//   tagprep-cli search  [--port NAME] [--low-baud] [--trace FILE]
//   tagprep-cli survey  [--port NAME] [line] [--from N] [--to M] [--trace FILE]
//   tagprep-cli --help
// connection: [--port NAME] [line] [--id N]
// line: [--baud B] [--data 7|8] [--parity none|odd|even] [--stop 1|2]
// run options: [--log FILE] [--trace FILE] [--station S] [--operator O] [--serial S]
struct TagprepOptions {
  enum class Command { kRead, kWrite, kCheck, kLine, kSearch, kFactory, kSurvey, kHelp };
  Command command = Command::kRead;
  std::string file;  // write, check, line: the initial-settings file; read: --out
  std::optional<std::string> port;
  std::optional<int> baudPosition;  // list positions of the line settings
  std::optional<int> dataBitsPosition;
  std::optional<int> parityPosition;
  std::optional<int> stopBitsPosition;
  std::optional<int> deviceId;
  bool withId = false;
  std::optional<int> newId;  // write: change the ID of the device at --id to this
  bool withLine = false;
  bool allowDefaults = false;  // write: keys the file lacks go out as their defaults
  bool verify = true;          // write: read every written group back and compare
  bool lowBaud = false;
  std::string logFile;    // --log: the production log
  std::string traceFile;  // --trace: the frame trace
  int from = 0;           // survey: the device IDs asked
  int to = 254;
  std::string expectSha256;  // write, check, line: the file's approved SHA-256 (lower case)
  // The production log's STATION, OPERATOR and SERIAL (the environment's CORVANE_STATION and
  // CORVANE_OPERATOR where the options are not given).
  std::string station;
  std::string operatorName;
  std::string serial;
  bool checkOnly = false;  // line: check each unit against the file instead of writing it
  bool noSerial = false;   // line: no serial is asked for
};

// False with a one-line reason when the arguments are not a valid command.
bool ParseTagprepOptions(const std::vector<std::string>& args, TagprepOptions& options,
                         std::string& error);
// Fills a station and an operator the command line left out from `environment`
// (CORVANE_STATION, CORVANE_OPERATOR).
void TakeEnvironment(TagprepOptions& options,
                     const std::function<std::string(const std::string&)>& environment);

std::string TagprepUsage();

// Exit codes.
inline constexpr int kTagprepOk = 0;
// A device answered with an error status, reported a value outside the lists, or stored another
// value than the one written (verification); check: the device differs from the file; line: a
// unit failed.
inline constexpr int kTagprepDeviceError = 1;
// Usage, validation, unreadable or unwritable file (every output is tried before the port
// opens), a file whose SHA-256 is not the expected one, no port named and no adapter found.
inline constexpr int kTagprepUsage = 2;
// The port cannot be opened, or no answer (survey: no device answered).
inline constexpr int kTagprepNoDevice = 3;
