/*
 * Gives file tests a private folder and helpers that read and write files byte for byte. The
 * folder lives as long as its TempFolder object, so paths taken from it are useful only while that
 * object exists.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock value tells separate runs apart, and the counter separates folders made within one
    // clock tick.
    path_ = std::filesystem::temp_directory_path() /
            ("corvane_base_test_" + std::to_string(stamp) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing, so a file that cannot be removed does
    // not end the test program from a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // Names of the entries in the folder, sorted, to show that nothing was left behind.
  std::string Listing() const {
    std::string names;
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      all.push_back(e.path().filename().string());
    }
    // Directory iteration has no defined order. Sorted, files b and a give "a;b;", and an empty
    // folder gives "".
    std::sort(all.begin(), all.end());
    for (const auto& n : all) names += n + ";";
    return names;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
  // Binary mode keeps CR LF as it is. A file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
