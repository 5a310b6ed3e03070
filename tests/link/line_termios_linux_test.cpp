// The termios2 a line setting becomes. A pseudo-terminal forces 8 data bits and no parity, so
// the pty tests cannot see these two; here every field is read off the structure itself.
#include "link/line_termios_linux.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// What an earlier owner of the port may have left: every flag on, every control character set.
struct termios2 Cluttered() {
  struct termios2 tio {};
  tio.c_iflag = ~tcflag_t{0};
  tio.c_oflag = ~tcflag_t{0};
  tio.c_cflag = ~tcflag_t{0};
  tio.c_lflag = ~tcflag_t{0};
  tio.c_line = 3;
  for (cc_t& c : tio.c_cc) c = 0x7F;
  tio.c_ispeed = 1;
  tio.c_ospeed = 2;
  return tio;
}

std::string Name(const LineSettings& l) {
  return std::to_string(l.baud) + " bit/s, " + std::to_string(l.dataBits) + " data bits, parity " +
         std::to_string(l.parity) + ", stop code " + std::to_string(l.stopBits);
}

// Every line setting the programs offer, and a bit rate outside the list (BOTHER takes it).
TEST(LineTermiosTest, EveryLineSettingFieldByField) {
  const uint32_t kRates[] = {600,   1200,  2400,   4800,   9600, 19200,
                             38400, 57600, 115200, 230400, 12345};
  for (uint32_t baud : kRates) {
    for (int dataBits : {7, 8}) {
      for (int parity : {0, 1, 2}) {
        for (int stopBits : {0, 2}) {
          const LineSettings line{baud, dataBits, stopBits, parity};
          SCOPED_TRACE(Name(line));
          struct termios2 tio = Cluttered();
          ApplyLineSettings(line, tio);

          EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(dataBits == 7 ? CS7 : CS8));
          EXPECT_EQ((tio.c_cflag & PARENB) != 0, parity != 0);
          EXPECT_EQ((tio.c_cflag & PARODD) != 0, parity == 1);
          EXPECT_EQ((tio.c_iflag & INPCK) != 0, parity != 0);
          EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, stopBits == 2);
          EXPECT_EQ(tio.c_cflag & CBAUD, tcflag_t(BOTHER));
          EXPECT_EQ(tio.c_cflag & CIBAUD, 0u);  // the input rate follows the output rate
          EXPECT_EQ(tio.c_ospeed, baud);
          EXPECT_EQ(tio.c_ispeed, baud);
          EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
          EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);

          EXPECT_EQ(tio.c_iflag & tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF | IXANY),
                    0u);
          EXPECT_EQ(tio.c_oflag & OPOST, 0u);
          EXPECT_EQ(tio.c_lflag & tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
          EXPECT_EQ(tio.c_cc[VMIN], 0);
          EXPECT_EQ(tio.c_cc[VTIME], 0);
          EXPECT_EQ(tio.c_cc[VINTR], 0x7F);  // not the line's to change
          EXPECT_EQ(tio.c_line, 3);
        }
      }
    }
  }
}

}  // namespace
