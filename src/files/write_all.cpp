/*
 * Moves through the buffer by however much each write took; a size of 0 returns true without
 * touching fd.
 */
#include "files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace kalvaro {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* next = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A zero return sets no errno, so one is supplied.
      errno = EIO;
      return false;
    }
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kalvaro
