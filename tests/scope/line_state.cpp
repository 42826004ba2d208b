// Kept apart: the kernel's termios2 cannot share a file with <termios.h>.
#include "line_state.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kalvaro::test {

LineState ReadLineState(int fd) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return {};
  LineState state;
  state.speed = tio.c_ospeed;
  state.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
  state.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
  state.xonXoff = (tio.c_iflag & IXON) != 0 && (tio.c_iflag & IXOFF) != 0;
  state.raw = (tio.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (tio.c_oflag & OPOST) == 0 &&
              (tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) == 0;
  return state;
}

}  // namespace kalvaro::test
