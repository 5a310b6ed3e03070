#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A pseudo-terminal on which a test plays the device: it writes response bytes at the master end
// and reads what the link sent. The test keeps its own descriptor of the slave end open, so the
// terminal lives on while the link opens and closes it, and so the line settings the link set
// can be read back.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& path() const { return path_; }  // "/dev/pts/N"

  // Closes the device end and the test's own slave descriptor: the terminal hangs up, as when
  // a USB adapter is unplugged or the simulator ends. Send and ReceiveLine then fail.
  void HangUp();

  // Writes `bytes` at the device end in one write.
  bool Send(const std::string& bytes);
  // Reads from the device end until a line feed arrives or `limit` passes; what was read.
  std::string ReceiveLine(std::chrono::milliseconds limit);

  struct Line {
    uint32_t baud = 0;
    bool twoStopBits = false;
  };
  // The bit rate and stop bits of the slave end, which is what a pseudo-terminal passes on.
  bool ReadLine(Line& line) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};
