#include "monitor/shell/run_journal_keeper.h"

#include "monitor/engine/report_writer.h"
#include "monitor/engine/sequencer.h"

void RunJournalKeeper::RunStarted(const TestSequencer& seq) {
  Finish();
  journal_ = std::make_unique<RunJournal>();
  told_ = false;
  unsaved_ = false;
  const std::string path =
      UnusedJournalPath(folder ? folder() : std::string(), LocalTime(seq.wallClock()));
  // The run starts all the same: a journal is a safeguard, not a condition of the run.
  made_ = journal_->Create(path);
  if (made_) {
    if (onTrouble) onTrouble(std::string());
    journal_->RunStarted(seq);
  }
  CheckHealth();
}

void RunJournalKeeper::Prepared(const TestSequencer& seq) {
  if (!journal_) return;
  journal_->Prepared(seq);
  CheckHealth();
}

void RunJournalKeeper::CycleEnded(const TestSequencer& seq, const CycleRecord& record,
                                  const CycleDetail& detail) {
  if (!journal_) return;
  journal_->CycleEnded(seq, record, detail);
  unsaved_ = true;
  CheckHealth();
}

void RunJournalKeeper::BatchReported(const TestSequencer& seq, const std::string& path) {
  if (!journal_) return;
  journal_->BatchReported(seq, path);
  unsaved_ = false;  // the batch's report holds every cycle so far
  CheckHealth();
}

void RunJournalKeeper::PortLost(const TestSequencer& seq, const PortGap& gap) {
  if (!journal_) return;
  journal_->PortLost(seq, gap);
  CheckHealth();
}

void RunJournalKeeper::PortGapEnded(const TestSequencer& seq, const PortGap& gap) {
  if (!journal_) return;
  journal_->PortGapEnded(seq, gap);
  CheckHealth();
}

void RunJournalKeeper::CheckHealth() {
  if (told_ || journal_->Healthy()) return;
  told_ = true;
  if (onTrouble) onTrouble(journal_->Path());
}

void RunJournalKeeper::ReportWritten(bool runCanGoOn) {
  if (!journal_) return;
  unsaved_ = false;
  if (!runCanGoOn) Remove();
}

void RunJournalKeeper::Discard() {
  if (!journal_) return;
  Remove();
}

void RunJournalKeeper::Finish() {
  if (!journal_) return;
  if (unsaved_) {
    journal_->Close();
    journal_.reset();
    return;
  }
  Remove();
}

void RunJournalKeeper::Remove() {
  // The end line first: a file the system would not let go is then no run left behind.
  if (made_) {
    journal_->Ended(std::string());
    journal_->Remove();
  }
  journal_.reset();
}
