// Saving a whole file under a name the user chose, so that the user keeps
// every right a plain write would give: the file is replaced in one step
// where that leaves it the same file, and written in place where it does not.
#pragma once

#include <cstddef>
#include <string>

namespace kalvaro {

struct SaveOutcome {
  bool ok = true;
  std::string reason;  // why not: the system's words, or what the path names instead of a file
};

// Saves `size` bytes as the file at `path`; a symbolic link is followed.
// - A new file, or an existing one the program owns with a single link and a
//   folder it may write: the bytes go to a temporary file beside it, reach the
//   disk, and take the name in one step, so a failure leaves the old file.
//   The replacement keeps the old file's access rights and group.
// - Any other existing file (another owner, hard links, a read-only folder):
//   written in place, flushed and synced, as a plain write would do.
// - A file that may not be written is refused, not replaced.
// - A folder, a named pipe, a device node or a socket is refused unchanged.
SaveOutcome SaveFile(const std::string& path, const void* data, std::size_t size);

}  // namespace kalvaro
