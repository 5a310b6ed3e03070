// corvane-icons OUT_DIR: writes the two programs' drawn icons as files for the packages:
// <name>-<side>.png for each drawn size and <name>.ico (the same images, PNG-compressed, as
// Windows Vista and later read them), for name = corvane-tagscope and corvane-tagprep.
//
// corvane-icons --check DIR: compares the .ico files of DIR (the copies the Windows build embeds)
// with what the programs draw now, image by image and pixel by pixel after decoding. Qt's raster
// engine picks its blending code by the CPU's features, so the same drawing may differ by a step
// or two of a channel at anti-aliased edges from one machine to another; a pixel counts as
// changed only when a channel moved by more than kChannelTolerance, and an image as changed when
// more than kChangedShare of its pixels did. A real change of the drawing (a colour, a shape, a
// size) moves far more than that.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr int kChannelTolerance = 8;
constexpr double kChangedShare = 0.02;

template <typename T>
T Get(const QByteArray& in, qsizetype at) {
  T value;
  std::memcpy(&value, in.constData() + at, sizeof value);
  return qFromLittleEndian(value);
}

// The images of an .ico file as written by Ico(), by side; empty when the file is no such icon.
QMap<int, QImage> ReadIco(const QByteArray& ico) {
  QMap<int, QImage> images;
  if (ico.size() < 6 || Get<quint16>(ico, 2) != 1) return images;
  const int count = Get<quint16>(ico, 4);
  if (ico.size() < 6 + 16 * count) return {};
  for (int i = 0; i < count; ++i) {
    const qsizetype entry = 6 + 16 * i;
    const quint32 size = Get<quint32>(ico, entry + 8);
    const quint32 offset = Get<quint32>(ico, entry + 12);
    if (offset > static_cast<quint64>(ico.size()) || size > ico.size() - offset) return {};
    QImage image;
    if (!image.loadFromData(ico.mid(offset, size), "PNG")) return {};
    images.insert(image.width(), image.convertToFormat(QImage::Format_ARGB32));
  }
  return images;
}

// The share of pixels of `now` whose channels differ from `committed` by more than the tolerance.
double ChangedShare(const QImage& now, const QImage& committed) {
  qsizetype changed = 0;
  for (int y = 0; y < now.height(); ++y) {
    for (int x = 0; x < now.width(); ++x) {
      const QRgb a = now.pixel(x, y);
      const QRgb b = committed.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      if (d > kChannelTolerance) ++changed;
    }
  }
  return static_cast<double>(changed) / (static_cast<double>(now.width()) * now.height());
}

// Prints every image of DIR/<name>.ico that is not what `icon` draws; true when none.
bool CheckIcon(const QDir& dir, const QString& name, const QIcon& icon) {
  const QString path = dir.filePath(name + QStringLiteral(".ico"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "corvane-icons: cannot read %s\n", qPrintable(path));
    return false;
  }
  const QMap<int, QImage> committed = ReadIco(file.readAll());
  if (committed.isEmpty()) {
    std::fprintf(stderr, "corvane-icons: %s is not an icon file of this program\n",
                 qPrintable(path));
    return false;
  }
  bool same = true;
  QList<int> drawn;
  for (const QSize& size : icon.availableSizes()) {
    drawn.append(size.width());
    const QImage now = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    const auto it = committed.find(size.width());
    if (it == committed.end() || it->size() != now.size()) {
      std::fprintf(stderr, "corvane-icons: %s has no %dx%d image\n", qPrintable(path), size.width(),
                   size.height());
      same = false;
      continue;
    }
    const double share = ChangedShare(now, *it);
    if (share > kChangedShare) {
      std::fprintf(stderr,
                   "corvane-icons: %s, %dx%d: %.1f %% of the pixels differ by more than %d from "
                   "what the program draws (at most %.0f %% may)\n",
                   qPrintable(path), size.width(), size.height(), share * 100, kChannelTolerance,
                   kChangedShare * 100);
      same = false;
    }
  }
  if (committed.size() != drawn.size()) {
    std::fprintf(stderr, "corvane-icons: %s holds %d images, the program draws %d\n",
                 qPrintable(path), static_cast<int>(committed.size()),
                 static_cast<int>(drawn.size()));
    same = false;
  }
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: corvane-icons OUT_DIR | --check DIR\n");
    return 2;
  }
  if (check) {
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    // Both checked, so one run names every stale file.
    const bool scope = CheckIcon(dir, QStringLiteral("corvane-tagscope"), DrawAppIcon());
    const bool prep = CheckIcon(dir, QStringLiteral("corvane-tagprep"), DrawProgramIcon());
    if (scope && prep) return 0;
    std::fprintf(stderr,
                 "corvane-icons: the icons of %s are not what the programs draw; after a change "
                 "of the drawing, copy the .ico files that the build writes into its "
                 "packaging/icons folder there\n",
                 argv[2]);
    return 1;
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
