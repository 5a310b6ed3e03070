/*
 * Builds the setting program's main window and connects its parts. The constructor picks the host
 * and link, creates the exchange engine and the settings file, lays out the widgets, fills in the
 * ports and then loads the start-up settings; the later steps rely on the earlier ones. Requests
 * from pages and panel reach the engine through a queued call, timer expiries through OnTimer, and
 * the engine writes to the widgets by control number through view_. Engine, file, panel and pages
 * work on the same values_, so a change made by one is followed by ShowValues on the others.
 */
#include "setup/dialog/main_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <system_error>

#include "base/debug_trace.h"
#include "base/product_version.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "controls/dialog_units.h"
#include "controls/layout_caption.h"
#include "controls/qt_host.h"
#include "controls/static_ex.h"
#include "link/port_discovery.h"
#include "link/serial_link.h"
#include "setup/dialog/drawn_images.h"
#include "setup/engine/setup_text_ids.h"
#include "setup/pages/com_all.h"
#include "setup/pages/setting_pages.h"

namespace {

constexpr int kTabControl = 1000;
constexpr int kCloseButton = 2;
// The panel's place in the client area, in pixels.
constexpr QPoint kPanelPosition{8, 56};

// The tabs: caption text and page, in tab order.
constexpr int kTabCaptions[CvelsetDlg::kPageCount] = {135, 136, 187, 188, 229, 189, 137, 236};

std::string CurrentDirectory() {
  // The error_code overload reports a failure in ec instead of throwing; a directory that cannot
  // be read gives an empty string.
  std::error_code ec;
  const auto dir = std::filesystem::current_path(ec);
  return ec ? std::string() : Utf8FromPath(dir);
}

}  // namespace

CvelsetDlg::CvelsetDlg(const SetupDialogEnvironment& environment, QWidget* parent)
    : QDialog(parent) {
  // A host or link passed in stays the caller's and must outlive the dialog, since the engine's
  // destructor still uses both. Timer expiries are wired here for the dialog's own host alone;
  // with another host they have to be brought to OnTimer.
  if (environment.host != nullptr) {
    host_ = environment.host;
  } else {
    ownHost_ = std::make_unique<QtHost>(this, [this](int id) { OnTimer(id); });
    host_ = ownHost_.get();
  }
  if (environment.link != nullptr) {
    link_ = environment.link;
  } else {
    ownLink_ = std::make_unique<SerialLink>(kSetupPartialLinePauseMs);
    link_ = ownLink_.get();
  }
  ExchangeEngine::Post post = environment.post;
  if (!post) {
    // The link's notifications arrive on its read thread; they run on the dialog's thread.
    post = [this](std::function<void()> task) { PostToThreadOf(this, std::move(task)); };
  }
  currentDir_ = environment.currentDir.empty() ? CurrentDirectory() : environment.currentDir;

  // The engine gets view_ while it is still empty; BuildLayout registers the widgets, so no
  // exchange may start before that.
  engine_ = std::make_unique<ExchangeEngine>(*host_, view_, *link_, values_, std::move(post));
  file_ = std::make_unique<InitSettingsFile>(*host_, values_, VersionNumber());
  // These callbacks dereference panel_ and pages_, which stay null until BuildLayout has run.
  engine_->onPanelChanged = [this] { panel_->ShowValues(); };
  file_->onLoaded = [this] { ShowAllValues(); };

  // 1-2: icon and title (text 186, a blank, the version text).
  setWindowIcon(DrawProgramIcon());
  setWindowTitle(QString::fromStdString(LoadText(setup_str::kTitle) + " " + VersionText()));
  // "MS UI Gothic" 9 point, with a Japanese face standing in.
  setFont(DialogFont("MS UI Gothic", 9));

  // 3-7: pages, panel, placement, firmware label, the first tab.
  BuildLayout();
  std::vector<std::string> ports =
      environment.listPorts ? environment.listPorts() : std::vector<std::string>();
  if (!environment.listPorts) ListComPorts(ports);
  const std::string adapter =
      environment.findAdapterPort ? environment.findAdapterPort(ports) : FindAdapterPort(ports);
  values_.panel.SetPorts(std::move(ports), adapter);
  panel_->ShowPorts();
  // currentChanged is connected after the tabs are added, so the first selection is passed on by
  // hand.
  OnTabChanged(tabs_->currentIndex());

  // 8-9: the newest initial-settings file, then the debug switches.
  file_->StartupLoad(currentDir_);
  ReadDebugSwitches();
}

CvelsetDlg::~CvelsetDlg() {
  // The engine stops its timers and closes the link while the host and the link still exist.
  file_.reset();
  engine_.reset();
}

void CvelsetDlg::BuildLayout() {
  // Dialog units scale with the font, so setFont has to come before this method.
  const DialogBaseUnits base = BaseUnitsOf(font());
  const auto rect = [base](int x, int y, int w, int h) {
    return MapDialogRect({x, y, w, h}, base);
  };
  const QSize size = MapDialogSize({421, 409}, base);

  auto* picture = new QLabel(this);
  const QRect pictureRect = rect(130, 4, 161, 22);
  picture->setGeometry(pictureRect);
  picture->setPixmap(DrawTitlePicture(pictureRect.size()));

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QString::number(kTabControl));
  QRect tabRect = rect(7, 147, 407, 236);

  PageServices services;
  services.host = host_;
  services.values = &values_;
  services.postRequest = [this](int request) { PostRequest(request); };
  // Reads panel_ when called. The panel is created after the page loop below, so a page must not
  // call this while it is being built or first shown.
  services.panelBaudPosition = [this] { return PanelBaudPosition(); };
  // The order must match both kTabCaptions and the SetupWindow numbers: index 1 is CIdInit,
  // SetupWindow::kId.
  pages_ = {new CComInit(values_, services, this), new CIdInit(values_, services, this),
            new CRfInit(values_, services, this),  new CIso15693(values_, services, this),
            new CIso2(values_, services, this),    new CHostInit(values_, services, this),
            new CEtcInit(values_, services, this), new CShip(values_, services, this)};
  for (int i = 0; i < kPageCount; ++i) {
    SetupPage* page = pages_[static_cast<std::size_t>(i)];
    page->ShowValues();
    tabs_->addTab(page, QString::fromStdString(LoadText(kTabCaptions[i])));
    // Layout numbers repeat between pages, so the window is folded in: 1012 on the ID page is
    // registered as (1 + 1) * 10000 + 1012 = 21012.
    for (const auto& [id, widget] : page->Controls())
      view_.Add(ControlOf(page->Window(), id), widget);
  }

  panel_ = new CComAll(values_.panel, services, this);
  panel_->move(kPanelPosition);
  for (const auto& [id, widget] : panel_->Controls())
    view_.Add(ControlOf(SetupWindow::kPanel, id), widget);

  // The panel keeps its pixel position and its own size; when a stand-in font makes it taller
  // than the layout expects, the tab control and the row below it move down instead of being
  // covered.
  const int shift = std::max(0, panel_->geometry().bottom() + 6 - tabRect.top());
  // With the panel's bottom at 260 and the tabs' top at 250, shift is 260 + 6 - 250 = 16. A panel
  // that fits gives 0, so nothing moves up.
  tabRect.translate(0, shift);
  tabs_->setGeometry(tabRect);

  // Moves the button by the same shift as the tabs and registers it under its plain number.
  // Auto-default is off because QDialog could otherwise make the button the target of Enter.
  const auto button = [this, shift](int id, QRect r, const char* caption) {
    auto* b = new QPushButton(LayoutCaption(caption), this);
    b->setGeometry(r.translated(0, shift));
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setObjectName(QString::number(id));
    view_.Add(id, b);
    return b;
  };
  auto* version = new QLabel(QStringLiteral("Firmware Version"), this);
  version->setGeometry(rect(7, 391, 62, 8).translated(0, shift));
  version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  firmware_ = new CStaticEx(this);
  firmware_->setGeometry(rect(72, 388, 80, 14).translated(0, shift));
  firmware_->setAlignment(Qt::AlignCenter);
  firmware_->setObjectName(QString::number(setup_ids::kFirmwareLabel));
  // 6: a black frame; the background stays white.
  firmware_->SetBorder(0x000000);
  view_.Add(setup_ids::kFirmwareLabel, firmware_);

  connect(button(setup_ids::kFirmwareButton, rect(156, 388, 50, 14), "FW確認"),
          &QPushButton::clicked, this, [this] { engine_->FirmwareCheck(); });
  connect(button(setup_ids::kLoadButton, rect(250, 388, 50, 14), "設定読出"), &QPushButton::clicked,
          this, [this] { file_->Load(); });
  connect(button(setup_ids::kSaveButton, rect(304, 388, 50, 14), "設定書込"), &QPushButton::clicked,
          this, [this] { Save(); });
  connect(button(kCloseButton, rect(364, 388, 50, 14), "終了"), &QPushButton::clicked, this,
          &QDialog::reject);

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  setFixedSize(size.width(), size.height() + shift);
  panel_->raise();
}

void CvelsetDlg::OnTabChanged(int index) {
  currentTab_ = index;
  // The tab control shows the selected page and hides the others; the panel stays on every tab.
  panel_->show();
}

void CvelsetDlg::ShowAllValues() {
  panel_->ShowValues();
  for (SetupPage* page : pages_) page->ShowValues();
}

void CvelsetDlg::PostRequest(int request) {
  // Queued even on the same thread: the sender's handler returns before the exchange starts to
  // disable buttons or open message boxes. A request still queued when the dialog is destroyed is
  // dropped.
  QMetaObject::invokeMethod(
      this, [this, request] { OnExchangeRequest(request); }, Qt::QueuedConnection);
}

void CvelsetDlg::OnExchangeRequest(int request) { engine_->Request(request); }

void CvelsetDlg::OnTimer(int id) { engine_->OnTimer(id); }

int CvelsetDlg::PanelBaudPosition() const { return panel_->BaudPosition(); }

void CvelsetDlg::Save() {
  if (file_->Save()) return;
  // A save can fail without a bad value. The focus moves only when the last validation failed and
  // names a control that view_ knows.
  const Validation& v = file_->LastValidation();
  if (v.ok || v.focusId == 0) return;
  if (QWidget* target = view_.Widget(ControlOf(v.window, v.focusId)))
    target->setFocus(Qt::OtherFocusReason);
}

void CvelsetDlg::ReadDebugSwitches() {
  const DebugTrace trace = ReadDebugTrace(currentDir_);
  traceSwitch_ = trace.log;
  traceFolder_ = trace.folder;
  engine_->SetTrace(traceSwitch_, traceFolder_);
}

void CvelsetDlg::keyPressEvent(QKeyEvent* event) {
  // The base class would press a default button on Enter and reject the dialog on Escape;
  // accepting the event here ends it.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}
