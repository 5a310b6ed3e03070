#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/string_table.h"
#include "base/virtual_host.h"
#include "base/virtual_loop.h"
#include "controls/static_ex.h"
#include "setup/dialog/main_dialog.h"
#include "setup/pages/setup_page.h"
#include "sim/device_model.h"
#include "sim/sim_link.h"

// The main dialog on virtual time: a simulated device behind the in-process link, message boxes
// and file dialogs recorded (and answered) by the virtual host, a fresh current directory.
struct GuiRig {
  // `prepare` runs on the fresh current directory before the dialog starts (files to find).
  explicit GuiRig(const DeviceConfig& config = {}, std::vector<std::string> ports = {"COM3"},
                  std::string adapter = "",
                  const std::function<void(const std::string&)>& prepare = nullptr)
      : device(config) {
    if (prepare) prepare(dir.path().toStdString());
    SetupDialogEnvironment env;
    env.host = &host;
    env.link = &link;
    env.post = [this](std::function<void()> task) { loop.Post(std::move(task)); };
    env.listPorts = [ports] { return ports; };
    env.findAdapterPort = [adapter](const std::vector<std::string>&) { return adapter; };
    env.currentDir = dir.path().toStdString();
    dialog = std::make_unique<CvelsetDlg>(env);
    host.onTimer = [this](int id) { dialog->OnTimer(id); };
  }

  // Lets the posted page requests reach the dialog, then runs virtual time until the exchange
  // is over.
  void Settle() {
    QCoreApplication::processEvents();
    loop.RunUntil([this] { return !dialog->Engine().Busy(); }, 600'000'000);
    QCoreApplication::processEvents();
  }

  QWidget* Widget(SetupWindow window, int id) const {
    return dialog->Control(ControlOf(window, id));
  }
  QString Text(SetupWindow window, int id) const {
    QWidget* w = Widget(window, id);
    if (auto* label = qobject_cast<CStaticEx*>(w)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return QStringLiteral("<no control %1>").arg(id);
  }
  void SetEdit(SetupWindow window, int id, const QString& text) {
    qobject_cast<QLineEdit*>(Widget(window, id))->setText(text);
  }
  void Select(SetupWindow window, int id, int index) {
    qobject_cast<QComboBox*>(Widget(window, id))->setCurrentIndex(index);
  }
  void ShowTab(SetupWindow window) { dialog->Tabs()->setCurrentIndex(static_cast<int>(window)); }
  // A click of a page's button as a person makes it (the button's tab in front).
  void Click(SetupWindow window, int id) {
    if (window != SetupWindow::kPanel && window != SetupWindow::kMain) ShowTab(window);
    QWidget* w = Widget(window, id);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : host.messages) out.push_back(m.text);
    return out;
  }

  QTemporaryDir dir;
  VirtualLoop loop;
  DeviceModel device;
  SimLink link{loop, device, 300};
  VirtualHost host{loop};
  std::unique_ptr<CvelsetDlg> dialog;
};

inline QString Qs(const std::string& text) { return QString::fromStdString(text); }

// Writes the window as it is shown now to <build>/screenshots/<name>.png.
inline bool SaveScreenshot(QWidget& window, const QString& name) {
  const QString folder = QStringLiteral(CORVANE_SCREENSHOT_DIR);
  if (!QDir().mkpath(folder)) return false;
  return window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
