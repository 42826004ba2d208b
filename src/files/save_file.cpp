#include "files/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/write_all.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;

SaveOutcome Failed(int err) {
  return {false, std::error_code(err, std::generic_category()).message(), {}};
}

// The refusal for anything but a regular file.
SaveOutcome NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return Failed(EISDIR);
  if (S_ISFIFO(mode)) return {false, "a named pipe, not a file", {}};
  if (S_ISCHR(mode) || S_ISBLK(mode)) return {false, "a device, not a file", {}};
  if (S_ISSOCK(mode)) return {false, "a socket, not a file", {}};
  return {false, "not a regular file", {}};
}

// The file a symbolic link names, so that the link survives the save.
std::string Target(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

// The names of the extended attributes of `fd` (an access control list is
// one: system.posix_acl_access); none where the file system has none.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // grew meanwhile: again
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  return true;
}

// Gives `to` exactly the extended attributes of `from`: those it has of its
// own (an access control list inherited from the folder) go. False where any
// of it fails; `to` then cannot stand in for `from`.
bool CopyAttributes(int from, int to) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!AttributeNames(from, wanted) || !AttributeNames(to, present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  std::vector<char> value;
  for (const std::string& name : wanted) {
    ssize_t size = 0;
    for (;;) {
      size = ::fgetxattr(from, name.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      size = size == 0 ? 0 : ::fgetxattr(from, name.c_str(), value.data(), value.size());
      if (size >= 0) break;
      if (errno != ERANGE) return false;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
      return false;
    }
  }
  return true;
}

// A save made ready: the rename route's temporary file written and synced,
// or the in-place route's file opened, not yet written.
struct Prepared {
  std::string target;
  std::string tmp;  // the rename route
  int fd = -1;      // the in-place route
  const void* data = nullptr;
  std::size_t size = 0;
};

enum class Route { Done, Failed, InPlace };

// Writes the temporary file for `target`. With `old` (open as `oldFd`) it is
// to replace that file, and gives way (InPlace) where the replacement could
// not be the same file to its users.
Route WriteTemporary(Prepared& save, const struct stat* old, int oldFd, SaveOutcome& outcome) {
  const int fd = CreateTemporary(save.target, save.tmp);
  if (fd < 0) {
    save.tmp.clear();
    if (old != nullptr && (errno == EACCES || errno == EPERM)) return Route::InPlace;
    outcome = Failed(errno);
    return Route::Failed;
  }
  if (old != nullptr) {
    struct stat made {};
    const bool sameGroup = ::fstat(fd, &made) == 0 &&
                           (made.st_gid == old->st_gid || ::fchown(fd, -1, old->st_gid) == 0);
    // The access control list comes last: it sets the group bits of the mode.
    if (!sameGroup || ::fchmod(fd, old->st_mode & 07777) != 0 || !CopyAttributes(oldFd, fd)) {
      ::close(fd);
      ::unlink(save.tmp.c_str());
      save.tmp.clear();
      return Route::InPlace;
    }
  }
  int err = WriteAll(fd, save.data, save.size) ? 0 : errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(save.tmp.c_str());
    save.tmp.clear();
    outcome = Failed(err);
    return Route::Failed;
  }
  return Route::Done;
}

void Abandon(Prepared& save) {
  if (!save.tmp.empty()) ::unlink(save.tmp.c_str());
  if (save.fd >= 0) ::close(save.fd);
  save.tmp.clear();
  save.fd = -1;
}

SaveOutcome Prepare(const std::string& path, const void* data, std::size_t size, Prepared& save) {
  save.target = Target(path);
  save.data = data;
  save.size = size;
  SaveOutcome outcome;
  struct stat old {};
  if (::stat(save.target.c_str(), &old) != 0) {
    if (errno != ENOENT) return Failed(errno);
    WriteTemporary(save, nullptr, -1, outcome);
    return outcome;
  }
  if (!S_ISREG(old.st_mode)) return NotAFile(old.st_mode);

  // Opened without truncating: a file that may not be written is refused as
  // a plain write would refuse it, and nothing changes. Non-blocking, so that
  // a pipe put in its place since cannot hold the program.
  const int fd = ::open(save.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failed(errno);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return NotAFile(opened.st_mode);
  }
  // Replacing by rename keeps the same file only for its owner, with no
  // other name linked to it.
  if (opened.st_nlink == 1 && opened.st_uid == ::geteuid() &&
      WriteTemporary(save, &opened, fd, outcome) != Route::InPlace) {
    ::close(fd);
    return outcome;
  }
  if (::fcntl(fd, F_SETFL, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return Failed(err);
  }
  save.fd = fd;
  return {};
}

SaveOutcome Commit(Prepared& save) {
  int err = 0;
  if (!save.tmp.empty()) {
    if (::rename(save.tmp.c_str(), save.target.c_str()) != 0) {
      err = errno;
      ::unlink(save.tmp.c_str());
    } else {
      SyncFolder(save.target);
    }
    save.tmp.clear();
  } else if (save.fd >= 0) {
    // The new bytes first, then the length: an old file of the same size never
    // needs a new block, so a full disk cannot leave it cut short.
    if (::lseek(save.fd, 0, SEEK_SET) != 0) err = errno;
    if (err == 0 && !WriteAll(save.fd, save.data, save.size)) err = errno;
    if (err == 0 && ::ftruncate(save.fd, static_cast<off_t>(save.size)) != 0) err = errno;
    if (err == 0 && ::fsync(save.fd) != 0) err = errno;
    if (::close(save.fd) != 0 && err == 0) err = errno;
    save.fd = -1;
  }
  return err == 0 ? SaveOutcome{} : Failed(err);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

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

void SyncFolder(const std::string& path) {
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

SaveOutcome SaveFile(const std::string& path, const void* data, std::size_t size) {
  Prepared save;
  const SaveOutcome prepared = Prepare(path, data, size, save);
  if (!prepared.ok) return prepared;
  return Commit(save);
}

SaveOutcome SaveFiles(const std::vector<FileToSave>& files) {
  std::vector<Prepared> saves(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SaveOutcome outcome =
        Prepare(files[i].Path, files[i].Bytes.data(), files[i].Bytes.size(), saves[i]);
    if (!outcome.ok) {
      for (Prepared& save : saves) Abandon(save);
      outcome.path = files[i].Path;
      return outcome;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    SaveOutcome outcome = Commit(saves[i]);
    if (!outcome.ok) {
      for (Prepared& save : saves) Abandon(save);
      outcome.path = files[i].Path;
      return outcome;
    }
  }
  return {};
}

}  // namespace kalvaro
