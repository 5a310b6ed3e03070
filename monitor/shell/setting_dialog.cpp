/*
 * Builds the parameter dialog and moves settings between its working copy, its two pages and the
 * settings files. FillPages carries the copy into the pages and CollectPages carries the fields
 * back; loading, saving and applying are built on this pair. The firmware query and the search run
 * in a ParamSearch that gets the dialog's own link, host and view, so those are made before it.
 * Its OnClose is called once, from done() or else from the destructor.
 */
#include "monitor/shell/setting_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <system_error>

#include "base/product_version.h"
#include "base/string_table.h"
#include "base/utf8_path.h"
#include "controls/dialog_units.h"
#include "controls/static_ex.h"
#include "link/port_discovery.h"
#include "link/serial_link.h"
#include "monitor/engine/startup_load.h"
#include "monitor/settings/settings_text_ids.h"
#include "monitor/shell/device_page_dialog.h"
#include "monitor/shell/iso_page_dialog.h"
#include "monitor/shell/page_layout_dialog.h"

SettingsDialogServices DefaultSettingsServices() {
  SettingsDialogServices s;
  s.makeLink = [] { return std::make_unique<SerialLink>(kMonitorPartialLinePauseMs); };
  s.listPorts = [] {
    std::vector<std::string> ports;
    ListComPorts(ports);
    return ports;
  };
  s.adapterPort = [](const std::vector<std::string>& ports) { return FindAdapterPort(ports); };
  // completeBaseName cuts only the last extension: "tool.v2.exe" gives "tool.v2".
  s.programName =
      QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
  return s;
}

CSetting::CSetting(QWidget* parent, const SettingsDialogServices& services,
                   const std::string& settingsFolder, const std::string& currentPath,
                   const SettingsWorkingCopy& copy)
    : QDialog(parent),
      services_(services),
      settingsFolder_(settingsFolder),
      currentPath_(currentPath.empty() ? std::string(kDefaultSettingsFileName) : currentPath),
      copy_(copy) {
  setWindowTitle(LayoutCaption("パラメータ設定"));
  setFont(DialogFont("MS Shell Dlg", 8));
  // Measured from the font set just above, so setFont has to come first; StaticText also starts
  // from the dialog's font.
  const DialogBaseUnits u = LayoutUnitsOf(font());
  setFixedSize(MapDialogSize(QSize(460, 372), u));

  link_ = services_.makeLink ? services_.makeLink()
                             : std::make_unique<SerialLink>(kMonitorPartialLinePauseMs);
  // The host exists before the search and outlasts it, hence the null check in the timer callback.
  host_ = std::make_unique<QtHost>(this, [this](int id) {
    if (search_) search_->OnTimer(id);
  });

  auto button = [&](int id, const char* text, int x, int y) {
    auto* b = new QPushButton(LayoutCaption(text), this);
    PlaceAt(b, u, x, y, 50, 14);
    // Push buttons in a QDialog are auto-default, and a focused one would take the Enter key; with
    // this off, Enter stays with the apply button.
    b->setAutoDefault(false);
    buttons_[id] = b;
    return b;
  };
  QPushButton* apply = button(1, "適用", 345, 351);
  apply->setDefault(true);
  button(2, "キャンセル", 403, 351);
  button(1032, "設定読出", 7, 351);
  button(1033, "設定保存", 66, 351);
  button(1065, "FW確認", 392, 7);
  StaticText(this, u, "Firmware Version", 279, 9, 56, 8);
  firmwareLabel_ = new CStaticEx(this);
  firmwareLabel_->setAlignment(Qt::AlignCenter);
  PlaceAt(firmwareLabel_, u, 339, 8, 44, 11);
  firmwareLabel_->SetBorder(0x000000);

  tabs_ = new QTabWidget(this);
  PlaceAt(tabs_, u, 7, 26, 446, 319);

  // The ports present; a moment later once more when none answered (an adapter just plugged in).
  std::vector<std::string> ports =
      services_.listPorts ? services_.listPorts() : std::vector<std::string>{};
  if (ports.empty() && services_.listPorts) {
    // The constructor stands still for this pause, and only when the first listing was empty. The
    // second listing is taken as it comes, even if it is empty too.
    host_->Sleep(300);
    ports = services_.listPorts();
  }
  // A port name from the settings wins, even if that port is not among those present; the adapter
  // is looked for only when the name is empty.
  std::string portName = copy_.values.name;
  if (portName.empty() && services_.adapterPort) portName = services_.adapterPort(ports);
  // Both pages belong to the widget tree, which Qt takes down after this class's members are gone,
  // so their destructors must not use host_ or the search.
  device_ = new CDevice(tabs_, u, ports, portName);
  tabs_->addTab(device_, LayoutCaption("機器設定"));
  iso_ = new CIso(tabs_, u, *host_, services_.programName);
  tabs_->addTab(iso_, QString::fromUtf8("ISO15693"));

  view_.Add(param_ids::kFirmwareButton, buttons_[1065]);
  view_.Add(param_ids::kFirmwareLabel, firmwareLabel_);
  view_.Add(param_ids::kSearchButton, device_->SearchButton());
  view_.Add(param_ids::kSearchStatus, device_->StatusLabel());
  // The dialog hands itself over as ParamSearchPages, which lets the search collect and fill the
  // pages, and the last argument lets it queue work on the event loop.
  search_ = std::make_unique<ParamSearch>(
      *host_, *link_, view_, copy_, *this,
      [this](std::function<void()> task) { host_->Post(std::move(task)); });

  // The page's search button posts its request, so the search starts after the click is done.
  device_->onSearchRequest = [this] { host_->Post([this] { search_->OnSearchRequest(); }); };
  connect(apply, &QPushButton::clicked, this, &CSetting::accept);
  connect(buttons_[2], &QPushButton::clicked, this, &CSetting::reject);
  connect(buttons_[1032], &QPushButton::clicked, this, [this] { OnLoad(); });
  connect(buttons_[1033], &QPushButton::clicked, this, [this] { OnSave(); });
  connect(buttons_[1065], &QPushButton::clicked, this, [this] { search_->OnFirmwareButton(); });

  FillPages();
  tabs_->setCurrentIndex(0);
}

CSetting::~CSetting() {
  // Reached with closed_ still false when the dialog is destroyed without having ended through
  // done().
  if (!closed_ && search_) search_->OnClose();
  search_.reset();
}

QPushButton* CSetting::Button(int id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

// The first page that fails ends the collecting. copy_ is written only after both pages have
// passed, so a failure leaves it as it was.
bool CSetting::CollectPages() {
  if (!iso_->Page().Collect()) return false;
  if (!device_->TakeFields(*host_, services_.programName)) return false;
  CollectDevicePage(device_->fields, copy_);
  iso_->Page().CopyTo(copy_.values);
  return true;
}

void CSetting::FillPages() {
  FillDevicePage(copy_, device_->fields);
  device_->ShowFields();
  IsoPage& page = iso_->Page();
  // The calls below refresh the page from the values set here, so SetFrom has to stay first.
  page.SetFrom(copy_.values);
  page.ShowTransfer();
  page.ReadGroupRefresh();
  page.WriteGroupRefresh();
}

bool CSetting::LowBaudChecked() { return device_->TakeLowBaud(); }

void CSetting::ShowDeviceId(int id) {
  // Goes to the page's fields and not to copy_, which takes the fields over at the next successful
  // CollectPages.
  device_->fields.id = id;
  device_->ShowFields();
}

FileDialogRequest CSetting::FileRequest() const {
  FileDialogRequest r;
  r.filter = LoadText(settings_str::kSettingsFilter);
  r.defaultExt = "ini";
  // A path without a folder, such as a plain file name, is proposed inside settingsFolder_; a full
  // path opens the dialog in its own folder.
  r.initialPath = currentPath_;
  r.initialFolder = settingsFolder_;
  return r;
}

void CSetting::OnLoad() {
  const std::optional<std::string> path = host_->OpenFileDialog(FileRequest());
  if (!path) return;
  // The pages are filled again only after a successful load; otherwise they keep what the user has
  // entered.
  if (LoadSettingsForDialog(*path, copy_, currentPath_, *host_)) FillPages();
}

void CSetting::OnSave() {
  // Collected first, so the file gets what the pages show; a field that fails ends the save before
  // a folder is made or a dialog opens. The file is written independently of the apply button, so
  // a later cancel does not take it back.
  if (!CollectPages()) return;
  // The start-up reads the settings folder only: a file saved beside it would be lost to the next
  // start, so the folder is made when missing and the dialog opens in it. Where it cannot be made
  // the dialog opens wherever the platform puts it, and the user chooses.
  std::error_code ec;
  // The error_code overload reports a failure without throwing, so the file dialog opens either
  // way.
  std::filesystem::create_directories(PathFromUtf8(settingsFolder_), ec);
  const std::optional<std::string> path = host_->SaveFileDialog(FileRequest());
  if (!path) return;
  // Kept so that the next load or save starts from this file and CurrentPath() returns it to the
  // caller.
  currentPath_ = *path;
  WriteSettingsFile(currentPath_, copy_, VersionNumber());
}

void CSetting::accept() {
  // When a page fails, the base accept is not called and the dialog stays open for correction.
  if (CollectPages()) QDialog::accept();
}

// QDialog's accept and reject both end here, so the search is closed for either button. closed_ is
// set before OnClose, so neither a nested done() nor the destructor closes it a second time.
void CSetting::done(int result) {
  if (!closed_) {
    closed_ = true;
    search_->OnClose();
  }
  QDialog::done(result);
}
