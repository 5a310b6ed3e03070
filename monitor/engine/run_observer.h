#pragma once

#include "monitor/engine/cycle_detail.h"
#include "monitor/engine/cycle_record.h"

class TestSequencer;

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
};
