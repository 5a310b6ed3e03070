#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8_args.h"

namespace {

// On POSIX systems the arguments are UTF-8 already: they pass through after the program's name.
TEST(Utf8Arguments, PosixArgumentsPassThroughAfterTheProgramName) {
  char program[] = "tagscope-cli";
  char option[] = "--report";
  char path[] = "/tmp/\xE8\xA8\xAD\xE5\xAE\x9A/r.csv";
  char* argv[] = {program, option, path, nullptr};
  EXPECT_EQ(Utf8Arguments(3, argv), (std::vector<std::string>{option, path}));
  EXPECT_TRUE(Utf8Arguments(1, argv).empty());
  char* none[] = {nullptr};
  EXPECT_TRUE(Utf8Arguments(0, none).empty());
}

}  // namespace
