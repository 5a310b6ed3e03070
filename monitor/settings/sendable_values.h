#pragma once

#include <string>
#include <vector>

struct MonitorSettings;

// The settings file is read without the parameter dialog's checks (the window's start-up load,
// tagscope-cli), so a value may not fit the field of the request that carries it, or may name no
// entry of its list. Such a value is never sent: the run does not start. Values that fit but that
// the dialog would refuse are kept, as stored files may rely on them.

// A value that a run would send but that its request field cannot carry.
struct UnsendableValue {
  std::string section;
  std::string key;
  int value = 0;
  std::string allowed;  // what the field carries, e.g. "0～255"
};

// The values of `s` that the requests of a run could not carry: the device ID, a choice outside
// its list (ValuesOutsideLists: the RX input, the protocol, the request flags, the command kinds
// of the write and the read, whether enabled or not, as the report names them all), and the
// block fields of the enabled write and read (a block number or count that does not fit its
// byte, a count of 0 where the request carries count - 1, a block size or count that makes the
// write larger than one request).
std::vector<UnsendableValue> UnsendableValues(const MonitorSettings& s);

// The refusal of a run: string 340 and one line "[SECTION] KEY=VALUE (allowed)" per value.
std::string UnsendableMessage(const std::vector<UnsendableValue>& values);

// "[SECTION] KEY=VALUE: " and the parameter dialog's own message, for every value of `s` that the
// dialog would refuse but that is not in `UnsendableValues(s)`.
std::vector<std::string> DialogRefusedValues(const MonitorSettings& s);
