/*
 * Builds the line settings page from a table of four rows: each gives a combo box tied to a value
 * and a result label for the same setting. One write button sends the request.
 */
#include "setup/pages/setting_pages.h"

using namespace page_grid;

CComInit::CComInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kLineSettings, {452, 124}, services, parent) {
  LineSettingsPageValues& v = values.lineSettings;
  Group("通信設定　変更", {7, 4, 438, 114});
  Group("変更値", InBox(16, 5));
  Group("実行結果", OutBox(16, 5));

  struct Row {
    const char* text;
    int combo;
    std::vector<std::string> items;
    // Points into the shared values, not into the row: the combo box keeps a reference to the
    // target after this local table is gone.
    int* value;
    const char* unit;
    int result;
  };
  const Row rows[] = {
      {"ボーレート", setup_ctl::kLineBaudInput, BaudItems(), &v.baud, "bps", setup_ctl::kLineBaud},
      {"データ", setup_ctl::kLineDataBitsInput, DataBitsItems(), &v.dataBits, "bit",
       setup_ctl::kLineDataBits},
      {"パリティ", setup_ctl::kLineParityInput, ParityItems(), &v.parity, "",
       setup_ctl::kLineParity},
      {"ストップ", setup_ctl::kLineStopBitsInput, StopBitsItems(), &v.stopBits, "bit",
       setup_ctl::kLineStopBits},
  };
  int y = 30;
  Text("実行結果", OutText(y));
  Result(setup_ctl::kResult, OutLabel(y));
  for (const Row& r : rows) {
    Text(r.text, InText(y));
    Combo(r.combo, InEdit(y, 48), r.items, *r.value);
    if (*r.unit != '\0') Text(r.unit, InUnit(y, 152));
    // Stepping here puts each result one row below its input, as the first result row holds the
    // outcome: baud input at 30, its result at 46.
    y += kRowStep;
    Text(r.text, OutText(y));
    Result(r.result, OutLabel(y));
    if (*r.unit != '\0') Text(r.unit, OutUnit(y));
  }
  // No validation: the engine reads the four positions once the device has answered.
  DeviceButton(setup_ctl::kWriteButton, ButtonAt(30), "機器書込");
}
