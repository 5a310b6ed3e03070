/*
 * Keeps the rules of a dialog page that edits block read and write commands. SetFrom and then
 * ShowTransfer carry the settings through the fields into the controls; Collect and then CopyTo
 * carry them back, with validation in Collect. While the user edits, the refresh methods read the
 * controls into the fields, derive byte counts, the verification choice and enabled states, and
 * write the fields out again. Block numbers exist both as edited text and as integers, and the
 * integers follow the text only in Collect.
 */
#include "monitor/settings/iso_page_rules.h"

#include <climits>
#include <cstddef>
#include <utility>

#include "base/host.h"
#include "base/string_table.h"
#include "monitor/settings/monitor_settings.h"
#include "monitor/settings/settings_text_ids.h"

namespace {

// Clamps before narrowing, so a product too large for int shows as INT_MAX instead of wrapping to
// a wrong or negative number.
int Saturate(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The kind is used as an array index, and it is -1 when no radio button is checked, so it must
// pass this test first.
bool KindValid(int kind) { return kind >= 0 && kind <= 2; }

// Start block and count texts of the selected kind, as the byte count and the verification
// rule take them (no kind selected counts as 0).
int SelectedStart(const IsoCommandFields& g) {
  return KindValid(g.kind) ? LeadingNumber(g.startText[g.kind]) : 0;
}
// Works from the text because the integer counts stay as they were until Collect. For Single the
// text is the one ShowTransfer made, as that kind has no edit to read.
int SelectedCount(const IsoCommandFields& g) {
  return KindValid(g.kind) ? LeadingNumber(g.countText[g.kind]) : 0;
}

// The page's fields beside the settings they show, pair by pair: walked one way to fill the page
// and the other way to take it back, so the two directions cannot pair differently.
template <typename Fields, typename Block, typename Copy>
void BlockPairs(Fields& g, Block& b, Copy copy) {
  copy(g.kind, b.cmd);
  copy(g.enable, b.enable);
  copy(g.start[0], b.singleStart);
  copy(g.start[1], b.multipleStart);
  copy(g.start[2], b.extStart);
  copy(g.count[1], b.multipleBlock);
  copy(g.count[2], b.extBlock);
  copy(g.cmdBlock, b.cmdBlock);
  copy(g.timeout, b.timeout);
  copy(g.byte, b.byte);
}

// Constness is left to the template arguments: filling passes const settings, taking back passes
// const fields, and both use this one list. A new page setting needs a line here to travel both
// ways.
template <typename Fields, typename Settings, typename Copy>
void PagePairs(Fields& f, Settings& s, Copy copy) {
  copy(f.subCarrier, s.subCarrier);
  copy(f.dataRate, s.dataRate);
  copy(f.optionWrite, s.optionWrite);
  copy(f.blockByte, s.blockByte);
  copy(f.nextWait, s.nextWait);
  copy(f.inventoryTimeout, s.inventoryTimeout);
  copy(f.verify, s.readVerify);
  // These two pairs are whole command groups, for which the callers' generic lambdas pick the
  // group overloads of Fill and Take.
  copy(f.read, s.read);
  copy(f.write, s.write);
}

void Fill(int& field, int setting) { field = setting; }
void Fill(IsoCommandFields& g, const BlockCommandSettings& b) {
  BlockPairs(g, b, [](int& field, int setting) { field = setting; });
  // The settings have no member for the Single count, so it is missing from the pairs and must be
  // set here.
  g.count[0] = BlockCommandSettings::kSingleBlock;
}

void Take(const int& field, int& setting) { setting = field; }
void Take(const IsoCommandFields& g, BlockCommandSettings& b) {
  BlockPairs(g, b, [](int field, int& setting) { setting = field; });
}

}  // namespace

int LeadingNumber(const std::string& text) {
  // Only digits at the very start count here: no blanks, no sign.
  if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
  return ParseEditInteger(text).value_or(0);
}

bool VerifyAllowed(bool readEnabled, bool writeEnabled, int readKind, int writeKind, int readStart,
                   int readCount, int writeStart, int writeCount) {
  if (!readEnabled || !writeEnabled || readStart != writeStart) return false;
  // The kinds may differ as long as the counts agree: a Multiple read of 2 blocks can verify an
  // extended write of 2 blocks from the same start.
  return (readKind == 0 && writeKind == 0) || readCount == writeCount;
}

IsoPage::IsoPage(PageControls& controls, Host& host, std::string integerCaption)
    : controls_(controls), host_(host), integerCaption_(std::move(integerCaption)) {}

// Changes only the integer fields; the texts and controls still show the old values until
// ShowTransfer runs.
void IsoPage::SetFrom(const MonitorSettings& s) {
  PagePairs(fields, s, [](auto& field, const auto& setting) { Fill(field, setting); });
}

// Copies the integers as they stand, so typed block numbers reach the settings only after a
// successful Collect.
void IsoPage::CopyTo(MonitorSettings& s) const {
  PagePairs(fields, s, [](const auto& field, auto& setting) { Take(field, setting); });
}

// Overwrites the edited texts with the integers, so anything typed but not yet collected is lost.
// The texts must be complete before WriteControls, which shows them and not the integers.
void IsoPage::ShowTransfer() {
  fields.blockByteText = std::to_string(fields.blockByte);
  fields.read.cmdBlockText = std::to_string(fields.read.cmdBlock);
  fields.write.cmdBlockText = std::to_string(fields.write.cmdBlock);
  fields.read.count[0] = fields.write.count[0] = BlockCommandSettings::kSingleBlock;
  for (int k = 0; k < 3; ++k) {
    fields.read.startText[k] = std::to_string(fields.read.start[k]);
    fields.write.startText[k] = std::to_string(fields.write.start[k]);
    fields.read.countText[k] = std::to_string(fields.read.count[k]);
    fields.write.countText[k] = std::to_string(fields.write.count[k]);
  }
  WriteControls();
}

// On failure `field` keeps its previous value.
bool IsoPage::ReadInteger(int id, int& field) {
  const std::optional<int> v = ParseEditInteger(controls_.Text(id));
  if (!v) {
    host_.MessageBox(LoadText(settings_str::kNotInteger), integerCaption_, MsgButtons::kOk,
                     MsgIcon::kNone);
    controls_.SetFocus(id);
    return false;
  }
  field = *v;
  return true;
}

// Selections, check boxes and block texts cannot fail and come first, so they are current even
// when an integer edit stops the read. The radio buttons come after the time-outs: a bad time-out
// leaves both kinds as they were.
bool IsoPage::ReadControls() {
  using namespace iso_ids;
  fields.subCarrier = controls_.Selection(kSubCarrier);
  fields.dataRate = controls_.Selection(kDataRate);
  fields.optionWrite = controls_.Selection(kOptionWrite);
  fields.read.enable = controls_.Checked(kRead.enable) ? 1 : 0;
  fields.write.enable = controls_.Checked(kWrite.enable) ? 1 : 0;
  fields.verify = controls_.Checked(kVerify) ? 1 : 0;
  fields.blockByteText = controls_.Text(kBlockBytes);
  for (auto [group, ids] : {std::pair{&fields.read, &kRead}, std::pair{&fields.write, &kWrite}}) {
    for (int k = 0; k < 3; ++k) {
      group->startText[k] = controls_.Text(ids->start[k]);
      // An id of 0 means the group has no such edit, so the text set by ShowTransfer stays.
      if (ids->count[k] != 0) group->countText[k] = controls_.Text(ids->count[k]);
    }
    group->cmdBlockText = controls_.Text(ids->cmdBlock);
  }
  if (!ReadInteger(kRead.timeout, fields.read.timeout)) return false;
  if (!ReadInteger(kWrite.timeout, fields.write.timeout)) return false;
  for (auto [group, ids] : {std::pair{&fields.read, &kRead}, std::pair{&fields.write, &kWrite}}) {
    // Stays -1 when no radio button of the group is checked.
    group->kind = -1;
    for (int k = 0; k < 3; ++k) {
      if (controls_.Checked(ids->kind[k])) {
        group->kind = k;
        break;
      }
    }
  }
  if (!ReadInteger(kNextWait, fields.nextWait)) return false;
  if (!ReadInteger(kWrite.byte, fields.write.byte)) return false;
  if (!ReadInteger(kRead.byte, fields.read.byte)) return false;
  return ReadInteger(kInventoryTimeout, fields.inventoryTimeout);
}

void IsoPage::PutText(int id, const std::string& text) {
  // An unchanged text is not rewritten, so the caret of the edit being typed in stays put.
  if (controls_.Text(id) != text) controls_.SetText(id, text);
}

void IsoPage::WriteControls() {
  using namespace iso_ids;
  // A counter rather than a flag, so Writing() would stay true through a nested call until the
  // outermost one ends.
  ++writing_;
  controls_.SetSelection(kSubCarrier, fields.subCarrier);
  controls_.SetSelection(kDataRate, fields.dataRate);
  controls_.SetSelection(kOptionWrite, fields.optionWrite);
  controls_.SetChecked(kRead.enable, fields.read.enable == 1);
  controls_.SetChecked(kWrite.enable, fields.write.enable == 1);
  controls_.SetChecked(kVerify, fields.verify == 1);
  PutText(kBlockBytes, fields.blockByteText);
  PutText(kNextWait, std::to_string(fields.nextWait));
  PutText(kInventoryTimeout, std::to_string(fields.inventoryTimeout));
  for (auto [group, ids] : {std::pair{&fields.read, &kRead}, std::pair{&fields.write, &kWrite}}) {
    for (int k = 0; k < 3; ++k) {
      PutText(ids->start[k], group->startText[k]);
      if (ids->count[k] != 0) PutText(ids->count[k], group->countText[k]);
      controls_.SetChecked(ids->kind[k], group->kind == k);
    }
    PutText(ids->cmdBlock, group->cmdBlockText);
    PutText(ids->timeout, std::to_string(group->timeout));
    PutText(ids->byte, std::to_string(group->byte));
  }
  --writing_;
}

// Works on the fields alone, so the controls must have been read just before. WriteControls comes
// last because it shows the byte counts and the verification choice derived here.
void IsoPage::CommonRefresh() {
  using namespace iso_ids;
  IsoCommandFields& r = fields.read;
  IsoCommandFields& w = fields.write;
  for (int k = 0; k < 3; ++k) {
    controls_.SetEnabled(kWrite.kind[k], w.enable == 1);
    controls_.SetEnabled(kRead.kind[k], r.enable == 1);
  }
  const int rs = SelectedStart(r), rc = SelectedCount(r);
  const int ws = SelectedStart(w), wc = SelectedCount(w);
  const bool allowed = VerifyAllowed(r.enable == 1, w.enable == 1, r.kind, w.kind, rs, rc, ws, wc);
  const long long bytes = LeadingNumber(fields.blockByteText);
  // With "8" bytes per block and a count of "2" this gives 16. Two int factors cannot overflow the
  // long long product, and with no kind selected the result is 0.
  w.byte = Saturate(bytes * wc);
  r.byte = Saturate(bytes * rc);
  // Clears the choice so that a disabled box is not left checked. It is not restored when
  // verification becomes possible again; the user has to tick it anew.
  if (!allowed) fields.verify = 0;
  controls_.SetEnabled(kVerify, allowed);
  controls_.SetEnabled(kWrite.timeout, w.enable == 1);
  controls_.SetEnabled(kRead.timeout, r.enable == 1);
  WriteControls();
}

// `group` refers to a member of `fields`, so ReadControls updates it in place; a copy would still
// hold the old choice. Only the edits of the selected kind are enabled, and none while the command
// is off.
void IsoPage::GroupRefresh(const IsoCommandFields& group, const iso_ids::CommandIds& ids) {
  ReadControls();
  const bool on = group.enable == 1;
  for (int k = 0; k < 3; ++k) {
    const bool selected = on && group.kind == k;
    controls_.SetEnabled(ids.start[k], selected);
    if (ids.count[k] != 0) controls_.SetEnabled(ids.count[k], selected);
  }
  // Only the extended kind (2) uses this value.
  controls_.SetEnabled(ids.cmdBlock, on && group.kind == 2);
  ReadControls();
  CommonRefresh();
}

void IsoPage::ReadGroupRefresh() { GroupRefresh(fields.read, iso_ids::kRead); }
void IsoPage::WriteGroupRefresh() { GroupRefresh(fields.write, iso_ids::kWrite); }

// Leaves the enabled states of the start and count edits alone, since those depend on the enable
// box and the kind, which the group refreshes handle.
void IsoPage::EditRefresh() {
  ReadControls();
  CommonRefresh();
}

bool IsoPage::CheckRange(const std::string& text, int low, int high, int& field, int messageId,
                         int focusId) {
  const int v = LeadingNumber(text);
  // Empty text needs its own test because LeadingNumber turns it into 0, which a start block may
  // be. An overlong number saturates and fails the upper bound. `field` is written only on
  // success.
  if (!text.empty() && v >= low && v <= high) {
    field = v;
    return true;
  }
  host_.MessageBox(LoadText(messageId), LoadText(settings_str::kCaption), MsgButtons::kOk,
                   MsgIcon::kWarning);
  controls_.SetFocus(focusId);
  return false;
}

bool IsoPage::Collect() {
  using namespace iso_ids;
  // A failed read does not end the collect here: the range checks still run, and the result is
  // returned at the end.
  const bool readOk = ReadControls();
  if (fields.nextWait < 0 || fields.nextWait > 10000) {
    host_.MessageBox(LoadText(settings_str::kNextWaitRange), LoadText(settings_str::kCaption),
                     MsgButtons::kOk, MsgIcon::kWarning);
    controls_.SetFocus(kNextWait);
    return false;
  }
  // Each accepted value is stored at once, so a later failure leaves the fields partly updated.
  // CopyTo should follow only when Collect returned true.
  if (!CheckRange(fields.blockByteText, 1, 32, fields.blockByte, settings_str::kBlockSizeRange,
                  kBlockBytes)) {
    return false;
  }
  IsoCommandFields& r = fields.read;
  IsoCommandFields& w = fields.write;
  if (!CheckRange(r.cmdBlockText, 1, 256, r.cmdBlock, settings_str::kBlockCountRange,
                  kRead.cmdBlock) ||
      !CheckRange(w.cmdBlockText, 1, 256, w.cmdBlock, settings_str::kBlockCountRange,
                  kWrite.cmdBlock)) {
    return false;
  }
  // Kinds that are not selected are checked as well, since CopyTo stores the values of all three.
  // The || chain stops at the first fault, so these checks show at most one message.
  for (int k = 0; k < 3; ++k) {
    if (!CheckRange(r.startText[k], 0, 255, r.start[k], settings_str::kStartBlockRange,
                    kRead.start[k]) ||
        !CheckRange(w.startText[k], 0, 255, w.start[k], settings_str::kStartBlockRange,
                    kWrite.start[k]) ||
        !CheckRange(r.countText[k], 1, 256, r.count[k], settings_str::kBlockCountRange,
                    kRead.count[k]) ||
        !CheckRange(w.countText[k], 1, 256, w.count[k], settings_str::kBlockCountRange,
                    kWrite.count[k])) {
      return false;
    }
  }
  return readOk;
}
