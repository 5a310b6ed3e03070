#include "monitor/shell/main_window.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolTip>
#include <QWindow>
#include <filesystem>

#include "base/locked_append.h"
#include "base/product_version.h"
#include "base/profile_file.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "controls/bgr_color.h"
#include "controls/dialog_units.h"
#include "controls/edit_ex.h"
#include "controls/image_button.h"
#include "controls/layout_caption.h"
#include "controls/static_ex.h"
#include "link/port_error.h"
#include "link/serial_link.h"
#include "monitor/engine/control_ids.h"
#include "monitor/engine/journal_recovery.h"
#include "monitor/engine/startup_load.h"
#include "monitor/shell/chart_window.h"
#include "monitor/shell/main_background.h"
#include "monitor/shell/timer_resolution.h"

namespace {

constexpr int kWidth = 953;
constexpr int kHeight = 693;
// The header band by which the borderless window is dragged.
constexpr int kCaptionBand = 70;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCountText = 0x1E93F7;
constexpr uint32_t kCountBack = 0x21211F;
constexpr uint32_t kIdBack = 0x3A3A37;
constexpr uint32_t kHeaderText = 0xCACACA;
constexpr int kTransparent = -1;

// The largest pixel size of `font` whose character cell (ascent + descent) fits `pixels`.
QFont WithCellHeight(QFont font, int pixels) {
  font.setPixelSize(pixels);
  const int cell = QFontMetrics(font).height();
  int size = cell > 0 ? std::max(1, pixels * pixels / cell) : pixels;
  font.setPixelSize(size);
  while (size > 1 && QFontMetrics(font).height() > pixels) font.setPixelSize(--size);
  return font;
}

}  // namespace

// The notice of a failed automatic report, or of the port a run waits for: one line each for the
// message, the report's path and what happens to the batch. Below what the run says, a line of
// the window's own (the journal that cannot be written) stays whatever the run shows or hides. A
// line too long for the room (a deep folder path) is shortened in its middle, so that its start
// and the file name stay; the whole text is the tooltip. The texts themselves stay whole, for
// whoever reads them back.
class NoticeLabel : public QLabel {
 public:
  using QLabel::QLabel;

  void SetStanding(const QString& line) {
    standing_ = line;
    QLabel::setVisible(runShown_ || !standing_.isEmpty());
    update();
  }
  const QString& Standing() const { return standing_; }
  // The run shows or hides its part.
  void setVisible(bool visible) override {
    runShown_ = visible;
    QLabel::setVisible(visible || !standing_.isEmpty());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(kNoticeColor);
    const QFontMetrics metrics(font());
    const QStringList lines = WholeText().split('\n');
    const int lineHeight = metrics.height();
    int y = (height() - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const QString& line : lines) {
      p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 metrics.elidedText(line, Qt::ElideMiddle, width()));
      y += lineHeight;
    }
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), WholeText(), this);
      return true;
    }
    return QLabel::event(e);
  }

 private:
  QString WholeText() const {
    const QString run = runShown_ ? text() : QString();
    if (standing_.isEmpty()) return run;
    return run.isEmpty() ? standing_ : run + '\n' + standing_;
  }

  static inline const QColor kNoticeColor{0xF7, 0x93, 0x1E};
  QString standing_;
  bool runShown_ = true;
};

CvelkorDlg::CvelkorDlg() : CvelkorDlg(Options{}) {}

CvelkorDlg::CvelkorDlg(Options options) : QDialog(nullptr), options_(std::move(options)) {
  link_ = options_.link ? std::move(options_.link)
                        : std::make_unique<SerialLink>(kMonitorPartialLinePauseMs);
  host_ = std::make_unique<QtHost>(this, [this](int id) { sequencer_->OnTimer(id); });
  sequencer_ = std::make_unique<TestSequencer>(*host_, *link_, view_, live_, debug_);
  sequencer_->versionText = VersionText();
  sequencer_->reopenPort = [this] { return ReopenLostPort(); };
  journal_ = std::make_unique<RunJournalKeeper>();
  journal_->folder = [this] { return JournalFolder(); };
  journal_->onTrouble = [this](const std::string& path) {
    notice_->SetStanding(path.empty()
                             ? QString()
                             : QString::fromStdString(LoadText(str::kJournalNotWritten) + path));
  };
  sequencer_->observers.push_back(journal_.get());
  sequencer_->journalPath = [this] { return journal_->WholePath(); };
  if (!options_.returnedPort) options_.returnedPort = &ReturnedPort;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFont(DialogFont("MS UI Gothic", 9));
  setWindowIcon(DrawAppIcon());
  background_ = DrawMainBackground(font());
  setFixedSize(kWidth, kHeight);
  CreateControls();
  // During a run the labels' texts change with every answer; within a frame only the last
  // text of each is painted, so the others never need to reach the labels.
  view_.PaceWith(&host_->Paints());
}

CvelkorDlg::~CvelkorDlg() {
  journal_->Finish();
  // The chart window reads the sequencer's store, which goes before the window's children do.
  if (chart_ != nullptr && chart_->isVisible()) chart_->SavePlace();
  delete chart_;
  if (timerResolution_) EndTimerResolution();
  // The link's read thread posts to this window: it goes before the window does.
  link_->Close();
}

CStaticEx* CvelkorDlg::AddLabel(int id, const QRect& rect, int fontHeight, uint32_t textColor,
                                int background, bool border, Qt::Alignment align) {
  auto* label = new CStaticEx(this);
  label->setGeometry(rect);
  // The layout is fixed: a label of fixed size does not ask the window to lay it out again with
  // every new text (an extra event and wake-up of the GUI thread per answer of a run).
  label->setFixedSize(rect.size());
  label->setAlignment(align);
  label->SetFontHeight(fontHeight);
  label->SetTextColor(textColor);
  if (background == kTransparent) {
    label->SetTransparent();
  } else {
    label->SetBkColor(static_cast<uint32_t>(background));
  }
  if (border) label->SetBorder(0x000000);
  view_.Add(id, label);
  return label;
}

void CvelkorDlg::AddButton(int id, const char* caption, QPoint at, const int images[3],
                           bool enabled) {
  auto* button = new CImageButton(this);
  button->setText(LayoutCaption(caption));
  view_.Add(id, button);
  view_.SetImages(id, images[0], images[1], images[2]);
  button->SizeToContent();
  button->move(at);
  button->setEnabled(enabled);
  button->setFocusPolicy(Qt::NoFocus);
}

void CvelkorDlg::CreateControls() {
  // The test-count box: digits only, right-aligned, no frame, at most six characters typed,
  // orange on the dark fill whether editable or read-only. A count from a settings file is shown
  // whole, so that the check of the count refuses a too long one instead of its first digits.
  countBox_ = new CEditEx(this);
  countBox_->setGeometry(176, 89, 217, 52);
  countBox_->setFrame(false);
  countBox_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  countBox_->SetTextLimit(6);
  countBox_->setFont(WithCellHeight(font(), 48));
  QPalette palette = countBox_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, BgrToQColor(kCountBack));
    palette.setColor(group, QPalette::Text, BgrToQColor(kCountText));
  }
  countBox_->setPalette(palette);
  countBox_->setText(QString::fromStdString(testCountText_));
  view_.Add(ctl::kCountBox, countBox_, true);

  AddLabel(ctl::kDeviceId, {505, 98, 64, 34}, 26, kWhite, kIdBack, false);
  AddLabel(ctl::kUid, {682, 98, 247, 32}, 26, kWhite, kIdBack, false);
  AddLabel(ctl::kElapsed, {694, 313, 198, 32}, 32, kWhite, kTransparent, false)
      ->SetText("00:00:00.000");
  AddLabel(ctl::kRxInput, {360, 430, 100, 40}, 24, kWhite, kTransparent, false);
  const int timeRows[3] = {201, 264, 327};
  const int rssiRows[3] = {493, 556, 619};
  const int rssiStatRows[3] = {498, 561, 624};
  const int countRows[3] = {502, 565, 628};
  for (int k = 0; k < 3; ++k) {
    const int y = timeRows[k];
    AddLabel(ctl::kTime[k], {164, y, 149, 45}, 32, kWhite, kNeutralColor, true);
    AddLabel(ctl::kTimeAverage[k], {332, y, 95, 45}, 32, kWhite, kTransparent, false);
    AddLabel(ctl::kTimeDeviation[k], {436, y, 95, 45}, 32, kWhite, kTransparent, false);
    AddLabel(ctl::kTimeDeviation3[k], {535, y, 95, 45}, 32, kWhite, kTransparent, false);
    AddLabel(ctl::kRssi[k], {164, rssiRows[k], 58, 45}, 32, kWhite, kNeutralColor, true);
    AddLabel(ctl::kRssiAverage[k], {250, rssiStatRows[k], 72, 42}, 32, kWhite, kTransparent, false);
    AddLabel(ctl::kRssiDeviation[k], {347, rssiStatRows[k], 72, 42}, 32, kWhite, kTransparent,
             false);
    AddLabel(ctl::kCounts[k], {645, countRows[k], 208, 37}, 32, kWhite, kTransparent, false);
    AddLabel(ctl::kRatio[k], {844, countRows[k], 109, 37}, 32, kWhite, kTransparent, false);
  }

  // The version and permanent-mode labels sit in the header at their template rectangles.
  const DialogBaseUnits units = BaseUnitsOf(font());
  const Qt::Alignment leftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
  AddLabel(ctl::kVersion, MapDialogRect(QRect(149, 17, 104, 14), units), 24, kHeaderText,
           kTransparent, false, leftMiddle);
  AddLabel(ctl::kEndlessLabel, MapDialogRect(QRect(253, 18, 69, 15), units), 24, kHeaderText,
           kTransparent, false, leftMiddle)
      ->hide();

  // A failed automatic report of the endless mode is told here, in the free right part of the
  // header up to the chart button, and stays until a report succeeds; a box would halt the run
  // until someone clicks OK. So are the port a run waits for and a journal that cannot be
  // written. A plain label: the slashes of a path are no pass counts.
  notice_ = new NoticeLabel(this);
  notice_->setGeometry(530, 2, 228, 66);
  notice_->setFont(WithCellHeight(font(), 15));
  notice_->hide();
  view_.Add(ctl::kReportNotice, notice_);

  AddButton(ctl::kStart, "実行", {692, 156}, img::kStart, false);
  AddButton(ctl::kStop, "停止", {692, 232}, img::kStop, false);
  const int saveImages[3] = {161, 162, 172};
  AddButton(ctl::kSave, "保存", {692, 358}, saveImages, false);
  const int settingsImages[3] = {166, 167, 179};
  AddButton(ctl::kChart, "グラフ", {766, 13}, img::kChart, true);
  AddButton(ctl::kSettings, "設定", {824, 13}, settingsImages, true);
  const int exitImages[3] = {168, 169, 178};
  AddButton(ctl::kExit, "終了", {882, 13}, exitImages, true);

  connect(Button(ctl::kStart), &QAbstractButton::clicked, this, [this] {
    sequencer_->SetCountText(countBox_->text().toStdString());
    sequencer_->OnStart();
  });
  connect(Button(ctl::kStop), &QAbstractButton::clicked, this, [this] { sequencer_->OnStop(); });
  connect(Button(ctl::kSave), &QAbstractButton::clicked, this, [this] { OnSave(); });
  connect(Button(ctl::kSettings), &QAbstractButton::clicked, this, [this] { OnSettings(); });
  connect(Button(ctl::kChart), &QAbstractButton::clicked, this, [this] { OnChart(); });
  connect(Button(ctl::kExit), &QAbstractButton::clicked, this, [this] { reject(); });
}

CImageButton* CvelkorDlg::Button(int id) const { return view_.As<CImageButton>(id); }
CStaticEx* CvelkorDlg::Label(int id) const { return view_.As<CStaticEx>(id); }

LinkNotify CvelkorDlg::Notifier() {
  return [this](LinkNotification n) {
    host_->Post([this, n = std::move(n)] { sequencer_->OnResponse(n); });
  };
}

void CvelkorDlg::Initialize() {
  setWindowIcon(DrawAppIcon());
  view_.SetText(ctl::kVersion, "Version " + VersionText());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  std::error_code ec;
  workingFolder_ = options_.workingFolder.empty() ? Utf8FromPath(std::filesystem::current_path(ec))
                                                  : options_.workingFolder;
  debug_ = ReadDebugSwitches(workingFolder_);
  ShowEndlessModeLabel(debug_, view_);
  settingsFolder_ = SettingsFolderOf(workingFolder_);

  const SettingsDialogServices& services = options_.services;
  StartupLoad(settingsFolder_, live_, currentPath_, testCountText_, *link_, Notifier(), debug_,
              *host_, view_, [&services] {
                const std::vector<std::string> ports =
                    services.listPorts ? services.listPorts() : std::vector<std::string>{};
                return services.adapterPort ? services.adapterPort(ports) : std::string();
              });
  if (link_->IsOpen()) portIdentity_ = IdentifyPort(live_.name);
  countBox_->setText(QString::fromStdString(testCountText_));
  setWindowTitle(QString::fromStdString(LoadText(str::kTitle) + " Version " + VersionText()));
  BeginTimerResolution();
  timerResolution_ = true;
  // Asked once the window is up, so that the question has the window behind it.
  QMetaObject::invokeMethod(
      this, [this] { OfferRecovery(); }, Qt::QueuedConnection);
}

std::string CvelkorDlg::JournalFolder() const {
  // Where the run's report goes: the automatic reports' folder in the endless mode, else the
  // working folder, where the save dialog opens and proposes the report.
  return debug_.infinite != 0 ? debug_.csvAutoSave : workingFolder_;
}

std::string CvelkorDlg::JournalNotice() const { return notice_->Standing().toStdString(); }

namespace {

// "2026-01-05T10:20:30.123+09:00" as the report writes its dates: "2026/01/05 10:20:30".
std::string ShownTime(const std::string& iso) {
  if (iso.size() < 19) return iso;
  std::string t = iso.substr(0, 19);
  t[4] = t[7] = '/';
  t[10] = ' ';
  return t;
}

}  // namespace

void CvelkorDlg::OfferRecovery() {
  std::vector<std::string> folders = {workingFolder_};
  std::error_code same;
  if (JournalFolder() != workingFolder_ &&
      !std::filesystem::equivalent(PathFromUtf8(JournalFolder()), PathFromUtf8(workingFolder_),
                                   same)) {
    folders.push_back(JournalFolder());
  }
  for (const std::string& folder : folders) {
    for (const std::string& journal : JournalsIn(folder)) OfferRecoveryOf(journal);
  }
}

// A journal whose run wrote its own report (kept on purpose) is not offered, nor one in use: its
// run goes on in another program (another window, tagscope-cli), or another window offers it
// now. One that cannot be read is named and left as it is: what it holds may still be read by
// other means.
void CvelkorDlg::OfferRecoveryOf(const std::string& journal) {
  // Held until the journal is recovered or left: no other program takes it meanwhile.
  LogClaim claim;
  std::string error;
  const LogClaim::Result claimed = claim.Claim(journal, error);
  if (claimed == LogClaim::Result::kInUse || claimed == LogClaim::Result::kMissing) return;
  if (claimed == LogClaim::Result::kClaimed && JournalEnded(journal)) return;
  RecoveredRun run;
  if (claimed == LogClaim::Result::kFailed || !run.Read(journal, error)) {
    host_->MessageBox(LoadText(str::kJournalUnreadable) + error, LoadText(str::kCaption),
                      MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  if (run.Ended()) return;
  const std::string question = FilledText(
      str::kRecoverQuestion, {ShownTime(run.Start()), std::to_string(run.Cycles()), journal});
  if (host_->MessageBox(question, LoadText(str::kCaption), MsgButtons::kYesNo,
                        MsgIcon::kQuestion) != MsgResult::kYes) {
    return;  // kept: asked again at the next start
  }
  FileDialogRequest request;
  request.filter = LoadText(str::kCsvFilter);
  request.defaultExt = "csv";
  request.initialPath = UnusedRecoveryPath(journal);
  const std::optional<std::string> csv = host_->SaveFileDialog(request);
  if (!csv) return;
  std::string failed = *csv;
  if (ReplacesJournal(journal, *csv) ||
      !WriteRecoveredReport(run, journal, *csv, LocalTime(sequencer_->wallClock()), {}, failed)) {
    host_->MessageBox(LoadText(str::kReportNotWritten) + failed, LoadText(str::kCaption),
                      MsgButtons::kOk, MsgIcon::kError);
    return;
  }
  // Its cycles are in the report now.
  std::error_code ec;
  std::filesystem::remove(PathFromUtf8(journal), ec);
}

void CvelkorDlg::ShowDeviceId() { view_.SetText(ctl::kDeviceId, std::to_string(live_.id)); }

void CvelkorDlg::ReopenLink() {
  if (live_.name.empty()) {
    view_.SetEnabled(ctl::kStart, false);
    host_->MessageBox(LoadText(str::kNoPort), LoadText(str::kCaption), MsgButtons::kOk,
                      MsgIcon::kNone);
    return;
  }
  if (link_->Open(live_.name, LineOf(live_), Notifier())) {
    if (debug_.log != 0) link_->EnableTrace(debug_.path);
    portIdentity_ = IdentifyPort(live_.name);
    view_.SetEnabled(ctl::kStart, true);
    return;
  }
  view_.SetEnabled(ctl::kStart, false);
  host_->MessageBox(
      WithOsReason(live_.name + LoadText(str::kCannotOpen), link_->OpenFailureReason()),
      LoadText(str::kCaption), MsgButtons::kOk, MsgIcon::kNone);
}

std::optional<std::string> CvelkorDlg::ReopenLostPort() {
  if (portIdentity_.port.empty()) return std::nullopt;
  const std::string name = options_.returnedPort(portIdentity_);
  if (name.empty() || !link_->Open(name, LineOf(live_), Notifier())) return std::nullopt;
  if (debug_.log != 0) link_->EnableTrace(debug_.path);
  return name;
}

void CvelkorDlg::OnSettings() {
  testCountText_ = countBox_->text().toStdString();
  const int count = ProfileIntFromText(testCountText_);
  if (count < kMinTestCount || count > kMaxTestCount) {
    host_->MessageBox(LoadText(str::kBadTestCount), LoadText(str::kCaption), MsgButtons::kOk,
                      MsgIcon::kNone);
    return;
  }
  link_->Close();
  MonitorSettings handed = live_;
  handed.testCount = count;
  {
    CSetting dialog(this, options_.services, settingsFolder_, currentPath_, WorkingCopyOf(handed));
    if (onSettingsDialog) {
      QMetaObject::invokeMethod(
          &dialog, [this, &dialog] { onSettingsDialog(dialog); }, Qt::QueuedConnection);
    }
    if (dialog.exec() == QDialog::Accepted) {
      live_ = ValuesOf(dialog.WorkingCopy());
      currentPath_ = dialog.CurrentPath();
      testCountText_ = std::to_string(live_.testCount);
      countBox_->setText(QString::fromStdString(testCountText_));
      ShowDeviceId();
    }
  }
  ReopenLink();
}

bool CvelkorDlg::OnSave() {
  if (!sequencer_->OnSave()) return false;
  journal_->ReportWritten(sequencer_->RunState() != RunStateValue::kFinished);
  return true;
}

void CvelkorDlg::OnChart() {
  if (chart_ == nullptr) {
    // A window of its own, not owned by this one: either can be in front, and this window's
    // buttons are never held under it.
    QString folder = QString::fromStdString(options_.userSettingsFolder);
    if (folder.isEmpty())
      folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    chart_ = new CChartWindow(sequencer_->Store(),
                              folder.isEmpty() ? QString() : folder + "/windows.ini");
    chart_->setWindowIcon(windowIcon());
    if (!chart_->RestorePlace()) {
      const QScreen* screen = this->screen();
      const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
      // The run buttons start at x 692; the header buttons further right.
      const QRect place =
          ChartPlacement(frameGeometry(), 692, free, chart_->size(), chart_->minimumSize());
      chart_->resize(place.size());
      chart_->move(place.topLeft());
    }
  }
  chart_->show();
  chart_->raise();
  chart_->activateWindow();
}

// "終了", Esc and the close box. A run that holds cycles is never lost to one key press: in a run,
// paused or finished, the window asks whether to save first, and a run that goes is held while
// the question is shown. It closes on No, or on Yes once the report is written; a cancelled or
// failed save keeps it open, and a held run goes on.
void CvelkorDlg::reject() {
  const RunStateValue state = sequencer_->RunState();
  if (state != RunStateValue::kIdle) {
    sequencer_->Hold();
    const MsgResult answer =
        host_->MessageBox(LoadText(str::kSaveQuestion), LoadText(str::kCaption),
                          MsgButtons::kYesNoCancel, MsgIcon::kNone);
    const bool close = answer == MsgResult::kNo || (answer == MsgResult::kYes && OnSave());
    if (!close) {
      sequencer_->Release();
      return;
    }
    if (answer == MsgResult::kNo) journal_->Discard();
  }
  journal_->Finish();
  QDialog::reject();
}

void CvelkorDlg::keyPressEvent(QKeyEvent* event) {
  // Enter does nothing: the window has no default button, and a key pressed by chance during a
  // long run must not end it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void CvelkorDlg::paintEvent(QPaintEvent* event) {
  // Only what needs it: while a run goes, the region is the labels that changed, scattered over
  // the window, and blitting the whole picture through their clip costs far more than they do.
  QPainter p(this);
  for (const QRect& r : event->region()) p.drawPixmap(r.topLeft(), background_, r);
}

void CvelkorDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionBand) {
    // The header band acts as the caption of the borderless window.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
    return;
  }
  QDialog::mousePressEvent(event);
}

void CvelkorDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void CvelkorDlg::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}
