#include "controls/qt_translation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstddef>

// Generated from qtbase_ja.qm at build time (empty when the build had none).
const unsigned char* QtBaseJapaneseQm(std::size_t* size);

bool InstallQtTranslation(TextLanguage language) {
  static QTranslator translator;
  static bool loaded = false;
  QCoreApplication::removeTranslator(&translator);
  if (language != TextLanguage::kJapanese) return true;
  if (!loaded) {
    std::size_t size = 0;
    const unsigned char* data = QtBaseJapaneseQm(&size);
    // The data lives in the program: the translator reads it in place.
    loaded = size > 0 && translator.load(data, static_cast<int>(size));
    if (!loaded) return false;
  }
  return QCoreApplication::installTranslator(&translator);
}
