#include "files/save_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "files/bounded_read.h"
#include "files/write_all.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;

SaveOutcome Failed(int err) {
  return {false, std::error_code(err, std::generic_category()).message(), {}};
}

// The refusal for anything but a regular file.
SaveOutcome NotAFile(mode_t mode) {
  return {false, NotAFileReason(mode), {}};
}

// The file a symbolic link names, followed link by link, so that the link
// survives the save: a dangling link gives the name it points at, which the
// save then creates. False (with errno) where the links go round in circles.
bool Target(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    std::string points(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    const ssize_t size = ::readlink(target.c_str(), points.data(), points.size());
    if (size < 0) return false;
    points.resize(static_cast<std::size_t>(size));
    if (points.empty()) {
      errno = ENOENT;
      return false;
    }
    target = points.front() == '/' ? points : FolderOf(target) + "/" + points;
  }
  errno = ELOOP;
  return false;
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
  // The in-place route: the old bytes the new ones overwrite (at most as many
  // as the new ones, so the copy costs no more than the bytes to save), put
  // back on a failure, and the old length.
  std::vector<char> old;
  std::size_t oldSize = 0;
  bool oldRead = false;
  const void* data = nullptr;
  std::size_t size = 0;
  DurableCalls* calls = nullptr;
  bool flushNow = true;  // false: a SaveBatch flushes the temporary file with the others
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
  int err = save.calls->Write(fd, save.tmp, save.data, save.size);
  if (err == 0 && save.flushNow) err = save.calls->SyncFile(fd, save.tmp);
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

// Sets room aside for `size` bytes of the open file `fd` without changing its
// length or bytes; 0, or the error. Where the file system sets none aside,
// a file that already holds blocks for every new byte still takes them.
int Reserve(int fd, const struct stat& old, std::size_t size) {
  if (size == 0) return 0;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
  const int err = errno;
  if (err != EOPNOTSUPP && err != ENOSYS) return err;
  const bool holdsRoom = static_cast<std::size_t>(old.st_size) >= size &&
                         static_cast<std::size_t>(old.st_blocks) * 512 >= size;
  return holdsRoom ? 0 : EOPNOTSUPP;
}

// The old bytes of the file written in place that `size` new bytes would
// overwrite, read through a descriptor of their own; 0, or the error. The
// rest of a longer old file is never overwritten, only cut off at the end.
int ReadOld(const std::string& path, const struct stat& old, std::size_t size,
            std::vector<char>& bytes, bool& read) {
  read = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EACCES ? 0 : errno;  // write-only to us: nothing to put back
  bytes.resize(std::min(static_cast<std::size_t>(old.st_size), size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const int err = got == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
  ::close(fd);
  read = err == 0;
  return err;
}

SaveOutcome Prepare(const std::string& path, const void* data, std::size_t size, Prepared& save) {
  if (save.calls == nullptr) save.calls = &SystemCalls();
  if (!Target(path, save.target)) return Failed(errno);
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
  // Written in place, the old bytes are overwritten: the room for the new
  // ones is taken before, so that a full disk refuses the save and leaves
  // the old file as it was, and the old bytes are kept to be put back should
  // writing fail all the same (an I/O error).
  if (const int err = Reserve(fd, opened, size); err != 0) {
    ::close(fd);
    return err == EOPNOTSUPP ? SaveOutcome{false,
                                           "the file system cannot set room aside for the new "
                                           "bytes; the old file is left as it was",
                                           {}}
                             : Failed(err);
  }
  if (const int err = ReadOld(save.target, opened, size, save.old, save.oldRead); err != 0) {
    ::close(fd);
    return Failed(err);
  }
  save.oldSize = static_cast<std::size_t>(opened.st_size);
  save.fd = fd;
  return {};
}

SaveOutcome Finish(Prepared& save) {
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
    // The new bytes first, on the disk, then the length: the room for them
    // is set aside, so a full disk cannot stop the write half way, and the
    // old bytes past the new end are cut off only once the new ones are
    // safe, so that up to then the copy of the overwritten ones can put the
    // old file back whole.
    if (::lseek(save.fd, 0, SEEK_SET) != 0) err = errno;
    if (err == 0 && !WriteAll(save.fd, save.data, save.size)) err = errno;
    if (err == 0 && ::fsync(save.fd) != 0) err = errno;
    if (err == 0 && save.size < save.oldSize) {
      if (::ftruncate(save.fd, static_cast<off_t>(save.size)) != 0) {
        err = errno;
      } else if (::fsync(save.fd) != 0) {
        // The new file is whole; only its new length may not have reached
        // the disk. The old bytes past it are gone: nothing to put back.
        err = errno;
        save.oldRead = false;
      }
    }
    if (err != 0 && save.oldRead) {
      // What can be done after all: the old bytes back where they were.
      if (::lseek(save.fd, 0, SEEK_SET) == 0 && WriteAll(save.fd, save.old.data(), save.old.size()))
        ::ftruncate(save.fd, static_cast<off_t>(save.oldSize));
      ::fsync(save.fd);
    }
    if (::close(save.fd) != 0 && err == 0) err = errno;
    save.fd = -1;
    save.old.clear();
    save.oldSize = 0;
    save.oldRead = false;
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
  return Finish(save);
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
    SaveOutcome outcome = Finish(saves[i]);
    if (!outcome.ok) {
      for (Prepared& save : saves) Abandon(save);
      outcome.path = files[i].Path;
      return outcome;
    }
  }
  return {};
}

int DurableCalls::Write(int fd, const std::string&, const void* data, std::size_t size) {
  return WriteAll(fd, data, size) ? 0 : errno;
}

int DurableCalls::SyncFile(int fd, const std::string&) {
  return ::fsync(fd) == 0 ? 0 : errno;
}

int DurableCalls::SyncData(int fd, const std::string&) {
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

int DurableCalls::SyncFileSystem(int fd, const std::string&) {
  return ::syncfs(fd) == 0 ? 0 : errno;
}

int DurableCalls::Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a hard link does it.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int DurableCalls::Link(int fd, const std::string& to) {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int DurableCalls::SyncFolder(int fd, const std::string&) {
  return ::fsync(fd) == 0 ? 0 : errno;
}

DurableCalls& SystemCalls() {
  static DurableCalls calls;
  return calls;
}

namespace {

// Whether files can be named through /proc/self/fd, which an unnamed file
// (O_TMPFILE) needs to take its name.
bool ProcFdUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// Unnamed files held open by all batches, kept to half the descriptors the
// process may open, so that reading the inputs never runs short of them.
std::atomic<long> unnamedOpen{0};

bool TakeUnnamedSlot() {
  static const long budget = [] {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 512L;
    return static_cast<long>(limit.rlim_cur / 2);
  }();
  if (unnamedOpen.fetch_add(1) < budget) return true;
  unnamedOpen.fetch_sub(1);
  return false;
}

void CloseUnnamed(int& fd) {
  if (fd < 0) return;
  ::close(fd);
  fd = -1;
  unnamedOpen.fetch_sub(1);
}

}  // namespace

SaveBatch::~SaveBatch() {
  Abandon();
}

void SaveBatch::Abandon() {
  for (const Staged& p : pending_) {
    if (!p.tmp.empty()) ::unlink(p.tmp.c_str());
  }
  for (Staged& p : pending_) CloseUnnamed(p.fd);  // an unnamed file goes with it
  pending_.clear();
}

void SaveBatch::Absorb(SaveBatch& other) {
  for (Staged& p : other.pending_) pending_.push_back(std::move(p));
  other.pending_.clear();
}


SaveOutcome SaveBatch::Add(const std::string& path, std::span<const char> bytes, bool replace) {
  Staged pending;
  pending.replace = replace;
  pending.target = path;
  if (replace) {
    Prepared save;
    save.calls = &calls_;
    save.flushNow = false;
    SaveOutcome outcome = Prepare(path, bytes.data(), bytes.size(), save);
    if (!outcome.ok) return outcome;
    if (save.tmp.empty()) {
      // In place: saved now, flushed by itself; nothing is left to commit.
      outcome = Finish(save);
      if (!outcome.ok) return outcome;
    }
    pending.target = save.target;
    pending.tmp = save.tmp;
    pending.outcome = outcome;
    pending_.push_back(std::move(pending));
    return {};
  }
  // A new file: unnamed (O_TMPFILE) until it is linked, which costs the folder
  // no entry for a temporary name, and leaves nothing behind whatever ends
  // the program; a named temporary file where the file system has none, or
  // the descriptors run out. A name taken meanwhile is refused when it is
  // linked or renamed, which never replaces.
  int fd = -1;
  if (ProcFdUsable() && TakeUnnamedSlot()) {
    fd = ::open(FolderOf(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int err = errno;
      unnamedOpen.fetch_sub(1);
      if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != EMFILE && err != ENFILE)
        return Failed(err);
    }
  }
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    fd = CreateTemporary(path, pending.tmp);
    if (fd < 0) return Failed(errno);
  }
  int err = calls_.Write(fd, unnamed ? path : pending.tmp, bytes.data(), bytes.size());
  if (!unnamed) {
    if (::close(fd) != 0 && err == 0) err = errno;
    fd = -1;
  } else if (err != 0) {
    CloseUnnamed(fd);
  }
  if (err != 0) {
    if (!unnamed) ::unlink(pending.tmp.c_str());
    return Failed(err);
  }
  pending.fd = fd;
  pending_.push_back(std::move(pending));
  return {};
}

std::vector<SaveOutcome> SaveBatch::Commit(bool allOrNone, bool wholeFileSystem) {
  std::vector<SaveOutcome> outcomes(pending_.size());
  const auto staged = [](const Staged& p) { return !p.tmp.empty() || p.fd >= 0; };
  // 1. The data of every file on the disk: one syncfs for each file system;
  //    where that fails (or is not wanted), an fdatasync of each of its files.
  std::map<dev_t, std::vector<std::size_t>> byDevice;
  std::map<std::string, int> folders;  // folder -> open descriptor
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (!staged(pending_[i])) continue;
    const std::string folder = FolderOf(pending_[i].target);
    auto [at, fresh] = folders.try_emplace(folder, -1);
    if (fresh) at->second = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (at->second < 0 || ::fstat(at->second, &st) != 0) {
      outcomes[i] = Failed(errno);
      continue;
    }
    byDevice[st.st_dev].push_back(i);
  }
  for (const auto& [device, files] : byDevice) {
    const std::string folder = FolderOf(pending_[files.front()].target);
    if (wholeFileSystem && calls_.SyncFileSystem(folders[folder], folder) == 0) continue;
    for (const std::size_t i : files) {
      const Staged& p = pending_[i];
      const int fd = p.fd >= 0 ? p.fd : ::open(p.tmp.c_str(), O_RDONLY | O_CLOEXEC);
      int err = fd < 0 ? errno : calls_.SyncData(fd, p.fd >= 0 ? p.target : p.tmp);
      if (p.fd < 0 && fd >= 0 && ::close(fd) != 0 && err == 0) err = errno;
      if (err != 0) outcomes[i] = Failed(err);
    }
  }
  bool allFine = true;
  for (std::size_t i = 0; i < pending_.size(); ++i) allFine = allFine && outcomes[i].ok;
  // 2. The names.
  std::vector<std::size_t> named;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Staged& p = pending_[i];
    if (!staged(p)) {
      outcomes[i] = p.outcome;
      continue;
    }
    if (outcomes[i].ok && (allFine || !allOrNone)) {
      const int err = p.fd >= 0 ? calls_.Link(p.fd, p.target)
                                : calls_.Rename(p.tmp, p.target, p.replace);
      if (err != 0) {
        outcomes[i] = Failed(err);
        outcomes[i].exists = err == EEXIST;
        allFine = false;
      } else {
        named.push_back(i);
        p.tmp.clear();
      }
    }
    if (!p.tmp.empty()) ::unlink(p.tmp.c_str());
    p.tmp.clear();
    CloseUnnamed(p.fd);
  }
  if (allOrNone && !allFine) {
    // New files only: the names given are taken back, and none stays.
    for (const std::size_t i : named) {
      ::unlink(pending_[i].target.c_str());
      if (outcomes[i].ok) outcomes[i] = {false, TakenBackReason, {}, false};
    }
  }
  // 3. The names on the disk: one fsync of each folder.
  for (const auto& [folder, fd] : folders) {
    if (fd < 0) continue;
    calls_.SyncFolder(fd, folder);
    ::close(fd);
  }
  pending_.clear();
  return outcomes;
}

}  // namespace kalvaro
