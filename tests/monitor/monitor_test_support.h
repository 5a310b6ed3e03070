/*
 * Gives the monitor tests a temporary folder of their own, byte-exact file helpers and a fixture
 * that installs the program's texts before each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/string_table.h"
#include "resources/string_tables.h"

// A fresh folder below the system's temporary folder, removed with the fixture.
class TempFolder {
 public:
  TempFolder() {
    // Tells folders of one process apart; the random number does so between processes running at
    // once.
    static std::atomic<int> serial{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("monitor_test_" + std::to_string(rd()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // Takes the error in place of an exception, which must not leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps the line ends exactly as the test wrote them.
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Installs the monitoring program's texts for every test of a fixture.
class MonitorTexts : public ::testing::Test {
 protected:
  void SetUp() override { SetStringTable(MonitorStringTable()); }
};
