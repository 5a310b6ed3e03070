#pragma once

#include <optional>
#include <string>
#include <vector>

// Command line of tagprep-cli.
//   tagprep-cli read   [connection] --out FILE
//   tagprep-cli write  FILE [connection] [--with-id] [--with-line]
//   tagprep-cli search [--port NAME] [--low-baud]
//   tagprep-cli factory [connection]
// connection: [--port NAME] [--baud B] [--data 7|8] [--parity none|odd|even] [--stop 1|2] [--id N]
struct TagprepOptions {
  enum class Command { kRead, kWrite, kSearch, kFactory };
  Command command = Command::kRead;
  std::string file;  // write: the initial-settings file; read: --out
  std::optional<std::string> port;
  std::optional<int> baudPosition;  // list positions of the line settings
  std::optional<int> dataBitsPosition;
  std::optional<int> parityPosition;
  std::optional<int> stopBitsPosition;
  std::optional<int> deviceId;
  bool withId = false;
  bool withLine = false;
  bool allowDefaults = false;  // write: keys the file lacks go out as their defaults
  bool lowBaud = false;
};

// False with a one-line reason when the arguments are not a valid command.
bool ParseTagprepOptions(const std::vector<std::string>& args, TagprepOptions& options,
                         std::string& error);

std::string TagprepUsage();

// Exit codes.
inline constexpr int kTagprepOk = 0;
inline constexpr int kTagprepDeviceError = 1;  // a device answered with an error status
inline constexpr int kTagprepUsage = 2;        // usage, validation, unreadable or unwritable file
inline constexpr int kTagprepNoDevice = 3;     // port cannot be opened, or no answer
