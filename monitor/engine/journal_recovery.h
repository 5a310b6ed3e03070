#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "monitor/engine/run_journal.h"
#include "monitor/engine/verdict.h"

// The report of a run that was cut off, made from its journal: one way for the console's
// --recover and for the window's offer at its start.

// The HTML report beside a report CSV: `csv` with its extension replaced by ".html".
std::string HtmlPathFor(const std::string& csv);

// A free name for the report recovered from `journal`: the journal's name with ".csv", else
// with "_2", "_3", ... before it, so that neither the CSV nor its HTML replaces a file.
std::string UnusedRecoveryPath(const std::string& journal);

// The report at `csv` or its HTML would be written over the journal itself.
bool ReplacesJournal(const std::string& journal, const std::string& csv);

// Writes the report of `run` (read from `journal`) as it stood after its last whole cycle,
// saved at `when`: the CSV at `csv` and the HTML beside it, which also shows what only the
// journal knows (times, round trips, causes, port gaps) and the verdicts against `limits`.
// False with `failed` the path that could not be written (nothing is written when `csv` is named
// like an HTML page, which its own page would replace).
bool WriteRecoveredReport(const RecoveredRun& run, const std::string& journal,
                          const std::string& csv, const std::tm& when, const VerdictLimits& limits,
                          std::string& failed);

// The journals in `folder` (files "*.journal"), oldest name first: the names go by the runs'
// start times.
std::vector<std::string> JournalsIn(const std::string& folder);
