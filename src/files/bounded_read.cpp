/*
 * Type and size are taken from the open descriptor, not the path, so they describe the very file
 * that is read even if the path is renamed meanwhile. The size is checked twice: as reported
 * before reading, then by the count of bytes that arrived.
 */
#include "files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kalvaro {

std::string NotAFileReason(unsigned mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not a regular file";
}

BoundedRead ReadBounded(const std::string& path, std::size_t limit) {
  BoundedRead result;
  // Drops bytes already read, so a failure halfway never hands the caller part of a file.
  const auto fail = [&result](std::string reason) {
    result.status = ReadStatus::Failed;
    result.reason = std::move(reason);
    result.bytes.clear();
    return result;
  };
  // Non-blocking, so that a named pipe with no writer cannot hold the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.status = ReadStatus::Missing;
      return result;
    }
    return fail(std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    return fail(std::strerror(err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(NotAFileReason(info.st_mode));
  }
  const auto tooLarge = [&] {
    return fail("larger than " + std::to_string(limit) + " bytes, the most this file may hold");
  };
  if (static_cast<std::size_t>(info.st_size) > limit) {
    ::close(fd);
    return tooLarge();
  }
  // The size may change while reading: one byte over the limit tells.
  result.bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
  char buffer[65536];
  std::size_t got = 0;
  // With limit 100000 the reads ask for at most 65536, then 34465 bytes; a total of 100001 ends
  // the loop and is refused below, while exactly 100000 needs one more read to meet the end.
  while (got <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - got);
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return fail(std::strerror(err));
    }
    // A file that shrank meanwhile ends here too, and counts as read.
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > limit) return tooLarge();
  return result;
}

}  // namespace kalvaro
