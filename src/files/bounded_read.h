// Reading a small input file whole, within a size that fits its use: only a
// regular file is read (a folder, a named pipe, a device or a socket is
// refused at once, without waiting for a writer), and never more than the
// limit and one byte, so a huge file or an endless one costs no more memory
// than a file of the largest size taken.
#pragma once

#include <cstddef>
#include <string>

namespace kalvaro {

enum class ReadStatus {
  Read,
  Missing,  // no such file (a dangling link included)
  Failed,   // the reason says why: the system's words, what the path names, or the size
};

struct BoundedRead {
  ReadStatus status = ReadStatus::Read;
  std::string bytes;   // Read: the whole file
  std::string reason;  // Failed
};

// Reads the file at `path` whole when it holds at most `limit` bytes; a larger
// one fails with "larger than LIMIT bytes, the most this file may hold".
BoundedRead ReadBounded(const std::string& path, std::size_t limit);

// Why a file of this type (st_mode) is not read or written as a file.
std::string NotAFileReason(unsigned mode);

}  // namespace kalvaro
