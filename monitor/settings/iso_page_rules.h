#pragma once

#include <optional>
#include <string>

#include "base/edit_integer.h"

class Host;
struct MonitorSettings;

// The parameter dialog's pages read and write their widgets through this; the Qt pages implement
// it over their widgets, the tests over a table. Ids are the numbers of the page's layout.
class PageControls {
 public:
  virtual ~PageControls() = default;
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  // List position of the selected item, -1 without a selection.
  virtual int Selection(int id) const = 0;
  virtual void SetSelection(int id, int position) = 0;
  // Check boxes and radio buttons.
  virtual bool Checked(int id) const = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual void SetFocus(int id) = 0;
};

// The number formed by the digits at the start of `text`, 0 when there are none. Saturates at
// the int range, so an overlong text never wraps into a range.
int LeadingNumber(const std::string& text);

// Controls of the ISO15693 page.
namespace iso_ids {
inline constexpr int kSubCarrier = 1007;
inline constexpr int kDataRate = 1008;
inline constexpr int kOptionWrite = 1010;
inline constexpr int kBlockBytes = 1011;
inline constexpr int kNextWait = 1005;
inline constexpr int kInventoryTimeout = 1037;
inline constexpr int kVerify = 1064;

// The controls of the Write or the Read group. The Single kind has no count edit (0).
struct CommandIds {
  int enable;
  int byte;
  int timeout;
  int kind[3];
  int start[3];
  int count[3];
  int cmdBlock;
};
inline constexpr CommandIds kRead{
    1066, 1081, 1036, {1012, 1013, 1014}, {1015, 1016, 1017}, {0, 1019, 1020}, 1021};
inline constexpr CommandIds kWrite{
    1067, 1080, 1035, {1022, 1023, 1024}, {1025, 1026, 1027}, {0, 1029, 1030}, 1031};
}  // namespace iso_ids

// The fields of one command group. Block numbers and counts are edited as texts and become
// integers only when the page is collected; the Single count is always 1.
struct IsoCommandFields {
  int enable = 1;
  int kind = 0;  // 0 standard Single, 1 standard Multiple, 2 extended; -1 no radio checked
  int start[3] = {0, 0, 0};
  int count[3] = {1, 2, 2};
  int cmdBlock = 2;
  int timeout = 5000;
  int byte = 8;
  std::string startText[3] = {"0", "0", "0"};
  std::string countText[3] = {"1", "2", "2"};
  std::string cmdBlockText = "2";
};

struct IsoPageFields {
  int subCarrier = 0;
  int dataRate = 1;
  int optionWrite = 0;
  int blockByte = 8;
  std::string blockByteText = "8";
  int nextWait = 250;
  int inventoryTimeout = 200;
  int verify = 0;
  IsoCommandFields read;
  IsoCommandFields write;
};

// Verification compares the data read with the data written, so it only makes sense when both
// commands run and the read covers exactly the written blocks: the same start block and, unless
// both are Single, the same count.
bool VerifyAllowed(bool readEnabled, bool writeEnabled, int readKind, int writeKind, int readStart,
                   int readCount, int writeStart, int writeCount);

// The ISO15693 page's rules: moving its fields to and from the controls, the enabled states that
// follow the choices, the byte counts, the verification rule and the validation of the collect.
class IsoPage {
 public:
  // `integerCaption`: caption of the "not an integer" message (the program's file name).
  IsoPage(PageControls& controls, Host& host, std::string integerCaption);

  IsoPageFields fields;

  // Settings record <-> fields (the Single counts are 1 either way).
  void SetFrom(const MonitorSettings& settings);
  void CopyTo(MonitorSettings& settings) const;

  // Integer fields into their texts, then every field into its control.
  void ShowTransfer();
  // Every control into its field. False (after the message, with the focus on it) at the first
  // integer edit that does not begin with an integer; the fields after it keep their values.
  bool ReadControls();
  void WriteControls();

  void ReadGroupRefresh();
  void WriteGroupRefresh();
  void EditRefresh();

  // Reads and validates every block field, whichever kind is selected. False after the message
  // of the first field at fault (focus on its edit).
  bool Collect();

  // True while the page writes its own controls: their change notifications must not start
  // another refresh.
  bool Writing() const { return writing_ > 0; }

 private:
  void GroupRefresh(const IsoCommandFields& group, const iso_ids::CommandIds& ids);
  void CommonRefresh();
  bool ReadInteger(int id, int& field);
  void PutText(int id, const std::string& text);
  bool CheckRange(const std::string& text, int low, int high, int& field, int messageId,
                  int focusId);

  PageControls& controls_;
  Host& host_;
  std::string integerCaption_;
  int writing_ = 0;
};
