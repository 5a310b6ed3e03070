/*
 * Reads and sets a terminal's line settings with the kernel's TCGETS2 and TCSETS2 ioctls, which
 * carry the bit rate as a plain number beside the Bxxx code. The setter reads the current
 * settings, changes the fields it needs and writes the whole structure back. The reader leaves its
 * outputs untouched when the ioctl fails.
 */
#include "sim/pty_line_linux.h"

// termios2 comes from the kernel headers, which clash with <termios.h>: this file uses them alone.
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ReadTerminalLine(int fd, uint32_t* baud, int* stopBits) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  *baud = t.c_ospeed;
  // Older callers set a Bxxx code; the kernel fills c_ospeed then too, but be safe.
  if ((t.c_cflag & CBAUD) != BOTHER || *baud == 0) {
    switch (t.c_cflag & CBAUD) {
      case B600:
        *baud = 600;
        break;
      case B1200:
        *baud = 1200;
        break;
      case B2400:
        *baud = 2400;
        break;
      case B4800:
        *baud = 4800;
        break;
      case B9600:
        *baud = 9600;
        break;
      case B19200:
        *baud = 19200;
        break;
      case B38400:
        *baud = 38400;
        break;
      case B57600:
        *baud = 57600;
        break;
      case B115200:
        *baud = 115200;
        break;
      case B230400:
        *baud = 230400;
        break;
      // A code not listed here leaves c_ospeed as the result.
      default:
        break;
    }
  }
  *stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
  return true;
}

bool SetRawTerminal(int fd, const LineSettings& line) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Multi-bit fields must be cleared first: OR-ing new values onto old ones would mix two codes.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CBAUD | CRTSCTS);
  t.c_cflag |= CREAD | CLOCAL | BOTHER | (line.dataBits == 7 ? CS7 : CS8);
  if (line.parity != 0) {
    // Parity 1 means odd; any other nonzero value gives even.
    t.c_cflag |= PARENB | (line.parity == 1 ? PARODD : 0);
    t.c_iflag |= INPCK;
  }
  if (line.stopBits == 2) t.c_cflag |= CSTOPB;
  // The input rate has its own code field; with BOTHER there, the kernel takes c_ispeed.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD << IBSHIFT);
  t.c_cflag |= BOTHER << IBSHIFT;
  t.c_ispeed = line.baud;
  t.c_ospeed = line.baud;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &t) == 0;
}
