#include "files/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "files/save_file.h"
#include "files/write_all.h"

namespace kalvaro {
namespace {

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

WriteResult Failure(const std::string& path, int err) {
  return {WriteOutcome::Failed, "Could not write " + Quoted(path) + ": " +
                                    std::error_code(err, std::generic_category()).message()};
}

WriteResult ExistsResult(const std::string& path) {
  return {WriteOutcome::Exists, Quoted(path) + " exists; not replaced (--force replaces it)"};
}

// An unnamed file in the folder of `path`; -1 with errno set where the file
// system offers none.
int CreateUnnamed(const std::string& path) {
  return ::open(FolderOf(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
}

// Gives `tmp` the name `path` unless that name is taken. Where the file system
// cannot rename without replacing, a hard link does the same.
int RenameNoReplace(const std::string& tmp, const std::string& path) {
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(tmp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(tmp.c_str());
  return 0;
}

}  // namespace

WriteResult WriteOutputFile(const std::string& path, std::span<const char> bytes, bool replace) {
  if (!replace) {
    // A file with no name until it is complete: nothing can be left behind,
    // whatever ends the program, and the link refuses a name that is taken.
    const int fd = CreateUnnamed(path);
    if (fd >= 0) {
      int err = WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
      if (err == 0 && ::fsync(fd) != 0) err = errno;
      bool linked = false;
      if (err == 0) {
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        linked = ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked) err = errno;
      }
      if (::close(fd) != 0 && err == 0) {
        err = errno;
        if (linked) ::unlink(path.c_str());
      }
      if (err == 0) {
        SyncFolder(path);
        return {};
      }
      if (err == EEXIST) return ExistsResult(path);
      // Without /proc the link cannot be made; the named route below can.
      if (err != ENOENT || linked) return Failure(path, err);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Failure(path, errno);
    }
  }

  if (replace) {
    // Replacing follows the rules of every save: the same file where it can
    // stay so, written in place otherwise, and never a folder, pipe or device.
    const SaveOutcome saved = SaveFile(path, bytes.data(), bytes.size());
    if (!saved.ok)
      return {WriteOutcome::Failed, "Could not write " + Quoted(path) + ": " + saved.reason};
    return {};
  }
  std::string tmp;
  const int fd = CreateTemporary(path, tmp);
  if (fd < 0) return Failure(path, errno);
  int err = 0;
  if (!WriteAll(fd, bytes.data(), bytes.size())) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = RenameNoReplace(tmp, path);
  if (err != 0) {
    ::unlink(tmp.c_str());
    return err == EEXIST ? ExistsResult(path) : Failure(path, err);
  }
  SyncFolder(path);
  return {};
}

}  // namespace kalvaro
