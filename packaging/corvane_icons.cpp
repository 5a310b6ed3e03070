// corvane-icons OUT_DIR: writes the two programs' drawn icons as files for the packages:
// <name>-<side>.png for each drawn size and <name>.ico (the same images, PNG-compressed, as
// Windows Vista and later read them), for name = corvane-tagscope and corvane-tagprep.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QtEndian>
#include <cstdio>

#include "monitor/shell/main_background.h"
#include "setup/dialog/drawn_images.h"

namespace {

QByteArray Png(const QPixmap& pixmap) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return data;
}

template <typename T>
void Put(QByteArray& out, T value) {
  const T le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// ICONDIR, one ICONDIRENTRY per image, then the PNG data.
QByteArray Ico(const QList<QByteArray>& pngs, const QList<int>& sides) {
  QByteArray out;
  Put<quint16>(out, 0);
  Put<quint16>(out, 1);
  Put<quint16>(out, static_cast<quint16>(pngs.size()));
  quint32 offset = 6 + 16 * pngs.size();
  for (qsizetype i = 0; i < pngs.size(); ++i) {
    const quint8 side = sides[i] >= 256 ? 0 : static_cast<quint8>(sides[i]);
    out.append(static_cast<char>(side)).append(static_cast<char>(side));
    out.append('\0').append('\0');
    Put<quint16>(out, 1);
    Put<quint16>(out, 32);
    Put<quint32>(out, static_cast<quint32>(pngs[i].size()));
    Put<quint32>(out, offset);
    offset += pngs[i].size();
  }
  for (const QByteArray& png : pngs) out.append(png);
  return out;
}

bool Write(const QString& path, const QByteArray& data) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
    std::fprintf(stderr, "corvane-icons: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

bool WriteIcon(const QDir& dir, const QString& name, const QIcon& icon) {
  QList<QByteArray> pngs;
  QList<int> sides;
  for (const QSize& size : icon.availableSizes()) {
    const QByteArray png = Png(icon.pixmap(size));
    if (!Write(dir.filePath(QStringLiteral("%1-%2.png").arg(name).arg(size.width())), png)) {
      return false;
    }
    pngs.append(png);
    sides.append(size.width());
  }
  return Write(dir.filePath(name + QStringLiteral(".ico")), Ico(pngs, sides));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-icons OUT_DIR\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "corvane-icons: cannot make %s\n", argv[1]);
    return 1;
  }
  const bool ok = WriteIcon(dir, QStringLiteral("corvane-tagscope"), DrawAppIcon()) &&
                  WriteIcon(dir, QStringLiteral("corvane-tagprep"), DrawProgramIcon());
  return ok ? 0 : 1;
}
