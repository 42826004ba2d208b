// Writing one output file so that it appears whole or not at all: the bytes
// go to a file beside it that takes the final name only once complete.
#pragma once

#include <span>
#include <string>

namespace kalvaro {

enum class WriteOutcome {
  Written,
  Exists,  // the file was there and replacing it was not allowed; nothing changed
  Failed,  // nothing changed; the message says why
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::Written;
  std::string message;  // names the file; empty when written
};

// Writes `bytes` as `path`. An existing file is replaced only when `replace`
// is set; without it, a file that appears while writing is not replaced
// either, and the bytes go to an unnamed file (O_TMPFILE), which nothing can
// leave behind, or where the file system has none to a hidden
// ".NAME.PID.N.tmp" beside it (CreateTemporary), removed on every failure.
// The bytes reach the disk before the file takes its name. To replace, the file
// is saved as SaveFile saves (files/save_file.h): a folder, a pipe or a device
// is refused.
WriteResult WriteOutputFile(const std::string& path, std::span<const char> bytes, bool replace);

}  // namespace kalvaro
