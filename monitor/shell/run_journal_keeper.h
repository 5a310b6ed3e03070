#pragma once

#include <functional>
#include <memory>
#include <string>

#include "monitor/engine/run_journal.h"
#include "monitor/engine/run_observer.h"

// The window's journal of its runs, the console's RunJournal: made afresh at every fresh start
// in the report folder and named by the run's start, it holds every cycle until a report holds
// them. It goes once the run's cycles are safe (a report was written, or the user said they need
// not be kept) and stays when the window ends with cycles no report holds, for the next start to
// offer. A journal that cannot be made or written is told once and the run goes on without it.
class RunJournalKeeper : public RunObserver {
 public:
  // The folder a fresh run's journal goes to.
  std::function<std::string()> folder;
  // Told with the journal's path when it cannot be made or written, with an empty path when a
  // fresh run's journal is fine.
  std::function<void(const std::string& path)> onTrouble;

  // A report of the run so far was written. A run that cannot go on (finished) lets its journal
  // go at once; one that can (paused) keeps it, since cycles may follow the report, until the
  // window closes or a fresh run starts with nothing new in it.
  void ReportWritten(bool runCanGoOn);
  // The user does not want the run's cycles: the journal goes.
  void Discard();
  // The window closes: the journal goes when every cycle in it is in a report, else it stays.
  void Finish();

  // The journal open now, also one that could not be made; empty when there is none.
  std::string Path() const { return journal_ ? journal_->Path() : std::string(); }
  // The journal open now when it holds every cycle of its run (it was made and every line was
  // written); empty otherwise.
  std::string WholePath() const {
    return made_ && journal_ && journal_->Healthy() ? journal_->Path() : std::string();
  }

  void RunStarted(const TestSequencer& seq) override;
  void Prepared(const TestSequencer& seq) override;
  void CycleEnded(const TestSequencer& seq, const CycleRecord& record,
                  const CycleDetail& detail) override;
  void BatchReported(const TestSequencer& seq, const std::string& path) override;
  void PortLost(const TestSequencer& seq, const PortGap& gap) override;
  void PortGapEnded(const TestSequencer& seq, const PortGap& gap) override;

 private:
  // Tells a journal that stopped working, once.
  void CheckHealth();
  // The journal ends in order and its file goes.
  void Remove();

  std::unique_ptr<RunJournal> journal_;
  bool made_ = false;     // its file was made by this journal (and may be removed)
  bool unsaved_ = false;  // it holds cycles no report holds
  bool told_ = false;
};
