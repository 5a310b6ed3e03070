#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/commands.h"

// What corvane-cmd prints, as pure functions of the request and the answer.

// "S <frame>" with the frame's CR LF removed.
std::string SentLine(std::string_view frame);
// "R <line>".
std::string ReceivedLine(std::string_view line);

// The texts of the received lines in a frame trace ("<ms>:R:<text>" lines), in order. The link
// writes the trace line of a response before it notifies, so the n-th notification is the n-th
// received line here, bad lines included.
std::vector<std::string> ReceivedTraceLines(std::string_view traceText);

// A response line rebuilt from its decoded bytes (upper-case digits): the stand-in for the raw
// text when the trace cannot be read.
std::string ReencodedLine(ResponseBytes r);

// Bytes as "01 02 A0"; "(none)" when empty.
std::string HexBytes(std::span<const uint8_t> bytes);

// The decoded fields of an answer to `command` sent with `requestData`, one line each:
// "status ...", "data ...", then the meaning of the known commands' data (firmware text, UID,
// processing time, RSSI, line settings, setting value, ...). A field the answer is too short for
// says so.
std::vector<std::string> DescribeAnswer(uint8_t command, std::span<const uint8_t> requestData,
                                        ResponseBytes r);

// "status 0x0F (未定義コマンド)" and the like; "status 0x00 (success)".
std::string StatusText(uint8_t status);

// The exit status for an answer: 0 for status 0, 1 for another status; an answer too short to
// carry a status counts as a bad line (4).
int ExitCodeForAnswer(ResponseBytes r);
