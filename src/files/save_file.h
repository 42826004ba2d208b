// Saving a whole file under a name the user chose, so that the user keeps
// everything a plain write would keep: the file is replaced in one step where
// the replacement gets all the old file had, and written in place where not.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kalvaro {

struct SaveOutcome {
  bool ok = true;
  std::string reason;  // why not: the system's words, or what the path names instead of a file
  std::string path;    // SaveFiles: the file it failed on
};

// Saves `size` bytes as the file at `path`. A symbolic link is followed and
// kept: the file it names is saved, and created where the link dangles.
// - A new file, or an existing one the program owns with a single link and a
//   folder it may write: the bytes go to a temporary file beside it, reach the
//   disk, and take the name in one step, so a failure leaves the old file.
//   The replacement gets the old file's access rights, group, access control
//   list and every other extended attribute (an SELinux label among them).
// - Any other existing file (another owner, hard links, a read-only folder,
//   attributes that cannot be copied): written in place, as a plain write
//   would do. Room for the new bytes is set aside first, so a full disk
//   refuses the save and leaves the old bytes; should writing fail all the
//   same (an I/O error), the old bytes are written back. A crash while
//   writing in place can leave a mix: only the route by rename is atomic.
// - A file that may not be written is refused, not replaced.
// - A folder, a named pipe, a device node or a socket is refused unchanged.
// Either way the bytes reach the disk before it returns.
SaveOutcome SaveFile(const std::string& path, const void* data, std::size_t size);

// One file of a SaveFiles.
struct FileToSave {
  std::string Path;
  std::span<const char> Bytes;
};

// Saves several files as SaveFile does, all or none: every one is written to
// its temporary file (or opened, where it is written in place) before any
// takes its name. On a failure before that nothing has changed; the outcome
// names the file (its path and the reason).
SaveOutcome SaveFiles(const std::vector<FileToSave>& files);

// A fresh temporary file beside `target`, opened for writing: the hidden
// ".NAME.PID.N.tmp", so that it stays out of listings and out of a file
// dialog's choice. Its name goes to `tmp`; -1 with errno on failure.
int CreateTemporary(const std::string& target, std::string& tmp);

// The folder of `path` ("." for a bare name), and making a change of its
// names durable.
std::string FolderOf(const std::string& path);
void SyncFolder(const std::string& path);

}  // namespace kalvaro
