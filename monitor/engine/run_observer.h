#pragma once

#include <cstdint>
#include <string>

#include "monitor/engine/cycle_detail.h"
#include "monitor/engine/cycle_record.h"

class TestSequencer;

// A time the run's port was gone: from the moment the link lost it until it was open again, or
// until the run stopped waiting for it. The cycle the loss cut off is not counted.
struct PortGap {
  int64_t startWallMs = 0;   // milliseconds since 1970 (UTC)
  int64_t endWallMs = 0;     // 0 while the run waits
  std::string lostPort;      // the name the port had
  std::string returnedPort;  // the name it came back under; empty when it did not come back
  std::string reason;        // the system's word for the loss, empty where it gave none
  int cyclesDone = 0;        // cycles counted when the port was lost

  bool Returned() const { return !returnedPort.empty(); }
};

// Told by the sequencer about the points of a run that a record of it must keep: the journal and
// the console runner's stop rules. Each call comes from the engine's thread, in the middle of the
// run's own handling: an observer may press the stop button, nothing more.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A run starts afresh (from idle), before its first request.
  virtual void RunStarted(const TestSequencer&) {}
  // The preparation is done: the firmware text and the RSSI report selection are known.
  virtual void Prepared(const TestSequencer&) {}
  // A cycle ended, counted and stored: `record` as the report lists it, `detail` beside it.
  virtual void CycleEnded(const TestSequencer&, const CycleRecord&, const CycleDetail&) {}
  // The endless mode wrote its batch report: the records start again from zero.
  virtual void BatchReported(const TestSequencer&, const std::string& /*path*/) {}
  // The port was lost and the run waits for it to come back (its end still 0).
  virtual void PortLost(const TestSequencer&, const PortGap&) {}
  // The wait ended: the port is open again (the preparation follows), or the run gave up on it
  // (the time ran out, or the stop button was pressed).
  virtual void PortGapEnded(const TestSequencer&, const PortGap&) {}
};
