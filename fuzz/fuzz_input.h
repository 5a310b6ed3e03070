#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Takes a fuzzer's input apart into the choices of one scenario. Once the bytes run out every
// read gives zero, so each input describes a finite scenario.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  std::size_t Remaining() const { return size_ - pos_; }

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  // A value in [0, count).
  unsigned Below(unsigned count) { return count ? Byte() % count : 0; }
  bool Flag() { return Byte() & 1; }

  std::vector<uint8_t> Bytes(std::size_t count) {
    std::vector<uint8_t> out;
    while (count-- > 0 && !Empty()) out.push_back(Byte());
    return out;
  }
  std::string Text(std::size_t count) {
    std::string out;
    while (count-- > 0 && !Empty()) out.push_back(static_cast<char>(Byte()));
    return out;
  }
  // Everything not read yet.
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A broken promise of the code under test: print what was expected and stop, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] void FuzzFailure(const char* what, const char* file, int line);

#define FUZZ_CHECK(cond)                                 \
  do {                                                   \
    if (!(cond)) FuzzFailure(#cond, __FILE__, __LINE__); \
  } while (0)
