// Reads the slave end's line settings with termios2, so that any bit rate shows as it was set.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

bool ReadTermios2(int fd, uint32_t& baud, bool& twoStopBits) {
  struct termios2 tio {};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return false;
  baud = tio.c_ospeed;
  twoStopBits = (tio.c_cflag & CSTOPB) != 0;
  return true;
}
