#pragma once

#include <cstdint>
#include <vector>

#include "protocol/search_stepping.h"

class ExchangeEngine;

// The setting program's auto-search (exchange number 1): the probe of every line setting from
// 230,400 bit/s down, the line-settings read of the device that answered and its firmware read,
// the status blinking and the stop. It runs inside the exchange engine's exchange state (busy
// state, acceptance of answers, timers, link) and puts what it finds into the panel.
class SetupAutoSearch {
 public:
  explicit SetupAutoSearch(ExchangeEngine& engine) : e_(engine) {}

  // Starts a search (a page exchange still running gives way); false when nothing was started.
  bool Start();
  // The user's stop: "Stop", the link closed.
  void Stop();
  // An accepted answer to the probe or the line-settings read.
  void OnResponse(const std::vector<uint8_t>& r);
  // The firmware of the device found was read: "Finish(OK)".
  void OnFound();
  // Expiry of the response timer / of the blinking timer while the search runs.
  void OnTimeout();
  void OnBlink();

  // Set by the user's stop: answers and expiries are ignored from then on.
  bool Stopped() const { return stopped_; }
  // The ID answers are paired with: 255 while probing, then the ID that answered.
  uint8_t FoundId() const { return foundId_; }
  const SearchPosition& Position() const { return position_; }

 private:
  void SendProbe();
  void Finish(int statusText);

  ExchangeEngine& e_;
  SearchPosition position_;
  uint8_t foundId_ = 255;
  bool stopped_ = false;
  bool lowBaud_ = false;
  bool blink_ = false;
};
