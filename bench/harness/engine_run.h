#pragma once

#include <cstdint>
#include <string>

// One headless monitoring run as the console runner does it: the test sequencer over a real
// SerialLink, on the console event loop, with the default settings but for the port, the bit
// rate, NEXT_WAIT and the test count.
struct EngineRunOptions {
  std::string port;
  uint32_t baud = 230400;
  int cycles = 1000;
  int nextWait = 0;
  std::string reportPath;  // written after the run when not empty
  // When not empty: the times (steady clock, microseconds) at which each answer reached the
  // link's listener on the read thread ("N"), its task started on the loop thread ("H"), and
  // each request was handed to the link ("S"), one a line, in order.
  std::string hopsPath;
  // An experiment, not the shipped path: requests are written to the port from the loop thread
  // itself (non-blocking, through a descriptor of our own), without the writer thread's hand-off.
  bool directWrite = false;
  // When not empty: the run's journal is written there, as the console runner writes it (the
  // file must not exist yet; it is removed after the run).
  std::string journalPath;
};

struct EngineRunResult {
  bool finished = false;  // the run reached its test count
  int cycles = 0;
  int successes[3] = {};
  int executions[3] = {};
  double runSeconds = 0;
  double reportSeconds = -1;  // time WriteReport took, -1 when no report was asked for
  bool reportWritten = false;
  long peakRssKbBeforeReport = 0;  // the process's peak resident size when the run had ended
  // With a journal: every line was written; the time its cycle lines took on the loop thread,
  // in all and the longest one.
  bool journalHealthy = false;
  double journalUs = 0;
  double journalMaxUs = 0;
};

EngineRunResult RunEngine(const EngineRunOptions& options);
