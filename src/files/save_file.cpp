#include "files/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/write_all.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;

SaveOutcome Failed(int err) {
  return {false, std::error_code(err, std::generic_category()).message()};
}

// The refusal for anything but a regular file.
SaveOutcome NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return Failed(EISDIR);
  if (S_ISFIFO(mode)) return {false, "a named pipe, not a file"};
  if (S_ISCHR(mode) || S_ISBLK(mode)) return {false, "a device, not a file"};
  if (S_ISSOCK(mode)) return {false, "a socket, not a file"};
  return {false, "not a regular file"};
}

// The file a symbolic link names, so that the link survives the save.
std::string Target(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh temporary file beside `target`; the leading dot keeps it out of
// listings and out of a file dialog's choice.
int CreateTemporary(const std::string& target, std::string& tmp) {
  static std::atomic<unsigned> counter{0};
  const std::string name = fs::path(target).filename().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = FolderOf(target) + "/." + name + "." + std::to_string(::getpid()) + "." +
          std::to_string(counter++) + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncFolder(const std::string& target) {
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

enum class Route { Done, Failed, InPlace };

// The temporary-file save. With `old` it replaces that file, and gives way
// (InPlace) where the replacement could not be the same file to its users.
Route SaveByRename(const std::string& target, const void* data, std::size_t size,
                   const struct stat* old, SaveOutcome& outcome) {
  std::string tmp;
  const int fd = CreateTemporary(target, tmp);
  if (fd < 0) {
    if (old != nullptr && (errno == EACCES || errno == EPERM)) return Route::InPlace;
    outcome = Failed(errno);
    return Route::Failed;
  }
  if (old != nullptr) {
    struct stat made {};
    const bool sameGroup = ::fstat(fd, &made) == 0 &&
                           (made.st_gid == old->st_gid || ::fchown(fd, -1, old->st_gid) == 0);
    if (!sameGroup || ::fchmod(fd, old->st_mode & 07777) != 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return Route::InPlace;
    }
  }
  int err = WriteAll(fd, data, size) ? 0 : errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    outcome = Failed(err);
    return Route::Failed;
  }
  SyncFolder(target);
  return Route::Done;
}

}  // namespace

SaveOutcome SaveFile(const std::string& path, const void* data, std::size_t size) {
  const std::string target = Target(path);
  SaveOutcome outcome;
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) return Failed(errno);
    SaveByRename(target, data, size, nullptr, outcome);
    return outcome;
  }
  if (!S_ISREG(old.st_mode)) return NotAFile(old.st_mode);

  // Opened without truncating: a file that may not be written is refused as
  // a plain write would refuse it, and nothing changes. Non-blocking, so that
  // a pipe put in its place since cannot hold the program.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failed(errno);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return NotAFile(opened.st_mode);
  }
  // Replacing by rename keeps the same file only for its owner, with no
  // other name linked to it.
  if (opened.st_nlink == 1 && opened.st_uid == ::geteuid() &&
      SaveByRename(target, data, size, &opened, outcome) != Route::InPlace) {
    ::close(fd);
    return outcome;
  }
  int err = 0;
  if (::fcntl(fd, F_SETFL, 0) != 0) err = errno;
  // The new bytes first, then the length: an old file of the same size never
  // needs a new block, so a full disk cannot leave it cut short.
  if (err == 0 && ::lseek(fd, 0, SEEK_SET) != 0) err = errno;
  if (err == 0 && !WriteAll(fd, data, size)) err = errno;
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err == 0 ? SaveOutcome{} : Failed(err);
}

}  // namespace kalvaro
