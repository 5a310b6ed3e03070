#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "base/locked_append.h"
#include "base/recording_view.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/run_observer.h"
#include "monitor/settings/monitor_settings.h"

// The journal of a run: one JSON line per event, appended as it happens, so that a run cut off by
// a crash, a power cut or a kill can still be reported. Lines by "type":
//   "run"    the run's start: wall-clock time, program version, test count, AUX, endless mode
//            and the settings file's text;
//   "device" the preparation's firmware text and RSSI report selection;
//   "cycle"  a finished cycle: its number, wall-clock start, running time, UID and per command
//            ("I", "W", "R") the record's fields as raw values, the host's round trip and the
//            cause of a failure;
//   "batch"  the endless mode's batch report was written: the records start again;
//   "port-lost" the port was lost and the run waits for it: when, its name, the system's
//            reason and the cycles done;
//   "gap"    that wait ended: its start and end, the port's names before and after (null when
//            it did not come back);
//   "end"    the run ended in order and its report was written.
// Each line reaches the system as it is written; the disk is synced at most once a second.
class RunJournal : public RunObserver {
 public:
  RunJournal();

  // Makes the journal at `path` (never over an existing file). False when it cannot be made.
  // While it is open, it is in use: a LogClaim on it is refused (no one recovers or removes a
  // journal whose run goes on).
  bool Create(const std::string& path);
  const std::string& Path() const { return path_; }
  // False once a line could not be written (a full disk): the run goes on without its journal.
  bool Healthy() const { return healthy_; }

  // The run ended in order, its report at `reportPath` (empty: none).
  void Ended(const std::string& reportPath);
  // Closes the journal and removes its file. False when the file stays.
  bool Remove();
  void Close();

  void RunStarted(const TestSequencer& seq) override;
  void Prepared(const TestSequencer& seq) override;
  void CycleEnded(const TestSequencer& seq, const CycleRecord& record,
                  const CycleDetail& detail) override;
  void BatchReported(const TestSequencer& seq, const std::string& path) override;
  void PortLost(const TestSequencer& seq, const PortGap& gap) override;
  void PortGapEnded(const TestSequencer& seq, const PortGap& gap) override;

  // A steady millisecond clock for the once-a-second sync (default: the steady clock).
  std::function<int64_t()> steadyMs;

 private:
  void Line(std::string json);

  LockedAppend file_;
  std::string path_;
  bool healthy_ = false;
  int64_t lastSyncMs_ = 0;
  bool unsynced_ = false;
};

// The journal's name for a run that started at `when` in `folder`: "%Y%m%d%H%M%S.journal", with
// "_2", "_3", ... before the extension when that name is taken.
std::string UnusedJournalPath(const std::string& folder, const std::tm& when);

// Whether the journal at `path` ends with the line of a run that ended in order (and wrote its own
// report), read from the file's end alone: such a journal, kept on purpose, is not read whole.
bool JournalEnded(const std::string& path);

// The run a journal tells of, rebuilt up to its last whole cycle: the report the run would have
// written at that point.
class RecoveredRun {
 public:
  RecoveredRun();
  RecoveredRun(const RecoveredRun&) = delete;  // its report points into it
  RecoveredRun& operator=(const RecoveredRun&) = delete;
  // False with `error` set when the file cannot be read or is no journal.
  bool Read(const std::string& path, std::string& error);

  const ReportData& Report() const { return report_; }
  const MeasurementStore& Store() const { return store_; }
  int Cycles() const { return store_.CyclesDone(); }
  // The run's start as its run line gives it (ISO 8601 local time), empty when it gives none.
  const std::string& Start() const { return start_; }
  // The run ended in order (its report was written then).
  bool Ended() const { return ended_; }

 private:
  bool Apply(const struct JsonValue& line, std::string& error);

  RecordingView view_;
  MeasurementStore store_;
  MonitorSettings settings_;
  ReportData report_;  // of settings_ and store_, with what the run and device lines gave
  std::string start_;
  bool started_ = false;
  bool ended_ = false;
};
