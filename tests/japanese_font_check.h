#pragma once

// The window tests draw and measure the programs' Japanese texts. Without a face that holds
// Japanese glyphs every text becomes boxes, and measured widths, ink and layouts go wrong in ways
// that say nothing of the cause: this environment fails every test at once and names what is
// missing instead.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QString>

class JapaneseFontCheck : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        << "no font with Japanese glyphs is installed (the window tests need one; on Debian "
           "the package fonts-noto-cjk, which `make deps` installs)";
  }
};
