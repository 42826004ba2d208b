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
  bool exists = false;  // SaveBatch without replacing: the name was taken; nothing changed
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
//   same (an I/O error), the old bytes are written back. Only the old bytes
//   the new ones overwrite are kept for that (at most `size`, whatever the
//   old file's size): a longer old file is cut to the new length once the
//   new bytes are on the disk. A crash while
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

// The calls that write a batch of files and make it durable, so that a test
// can record their order; each gives 0 or the error. `name` is the file's.
class DurableCalls {
 public:
  virtual ~DurableCalls() = default;
  virtual int Write(int fd, const std::string& name, const void* data, std::size_t size);
  virtual int SyncFile(int fd, const std::string& name);  // fsync
  virtual int SyncData(int fd, const std::string& name);  // fdatasync
  // syncfs of the file system holding the folder open as `fd`
  virtual int SyncFileSystem(int fd, const std::string& folder);
  // rename; without `replace` only to a name not taken (EEXIST)
  virtual int Rename(const std::string& from, const std::string& to, bool replace);
  // linkat of the unnamed file open as `fd` to a name not taken (EEXIST)
  virtual int Link(int fd, const std::string& to);
  virtual int SyncFolder(int fd, const std::string& folder);  // fsync of a folder
};
DurableCalls& SystemCalls();

// Several files saved and made durable together, at the cost of one flush
// for the lot instead of one a file: every file is written to its temporary
// file first (a new file: an unnamed one, open until it is linked), then
// (Commit) one syncfs a file system (an fdatasync of each file where that
// fails), then the renames and links, then one fsync a folder. A crash
// leaves each file old or new and whole. A file that SaveFile would write in
// place (another owner, hard links, a read-only folder) is saved at once, by
// itself, as SaveFile saves it.
// The reason SaveBatch::Commit gives a file of an all-or-none set that had
// its name and lost it again for another file's failure.
inline constexpr char TakenBackReason[] = "another file of the set failed";

class SaveBatch {
 public:
  explicit SaveBatch(DurableCalls& calls = SystemCalls()) : calls_(calls) {}
  ~SaveBatch();  // what was not committed is removed: nothing changes
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;

  // Writes `bytes` for `path`: replacing as SaveFile does, or without
  // `replace` only as a new file (a taken name fails in Commit, with `exists`
  // set). A failure here changes nothing.
  SaveOutcome Add(const std::string& path, std::span<const char> bytes, bool replace);

  // Makes every file added since the last Commit durable and gives it its
  // name; the outcome of each, in the order added. With `allOrNone` (new
  // files only) a file that cannot take its name takes the others' away too.
  // Without `wholeFileSystem` each file's data are flushed by themselves
  // (fdatasync, all after the writes), for a few files on a busy disk.
  std::vector<SaveOutcome> Commit(bool allOrNone = false, bool wholeFileSystem = true);

  // Removes every file added since the last Commit.
  void Abandon();

  // Takes over the files `other` has added (after this batch's own), so that
  // batches filled on several threads are committed as one.
  void Absorb(SaveBatch& other);

  std::size_t Pending() const { return pending_.size(); }

 private:
  struct Staged {
    std::string target;
    std::string tmp;  // the named temporary file
    int fd = -1;      // or the unnamed one (O_TMPFILE), open until linked
    // neither: saved already (in place); `outcome` says how
    bool replace = false;
    SaveOutcome outcome;
  };
  DurableCalls& calls_;
  std::vector<Staged> pending_;
};

// The folder of `path` ("." for a bare name), and making a change of its
// names durable.
std::string FolderOf(const std::string& path);
void SyncFolder(const std::string& path);

}  // namespace kalvaro
