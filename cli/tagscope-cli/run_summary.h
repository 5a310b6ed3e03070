#pragma once

#include <string>
#include <vector>

class TestSequencer;
struct MonitorSettings;

// What a script gates a run on, from the figures the report carries.

// Whether the command k is part of the run's cycle (the inventory always is).
bool CommandEnabled(const MonitorSettings& settings, int k);

// The enabled commands whose pass ratio (passes / executions, as the report's PASS and EXEC) is
// below `percent`, each as "WRITE 90% (9/10)"; a command that never ran counts as below any
// percent above 0.
std::vector<std::string> CommandsBelow(const TestSequencer& seq, const MonitorSettings& settings,
                                       double percent);

// The run's summary as one JSON object: the exit status, the report's path (null when none was
// written), elapsed time, cycles, the device, per command its counts, ratio and the time and RSSI
// statistics as the report shows them (null where the report's field is empty), and the settings
// by section and key as the settings file names them, TEST_COUNT being the run's count.
std::string SummaryJson(const TestSequencer& seq, const MonitorSettings& settings,
                        const std::string& reportPath, int exitStatus);
