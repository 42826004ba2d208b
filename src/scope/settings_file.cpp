#include "scope/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "scope/com_port_error.h"
#include "scope/settings_text.h"

namespace kalvaro {
namespace {

enum class ReadOutcome { Read, Missing, Failed };

ReadOutcome ReadFileText(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return ReadOutcome::Failed;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ReadOutcome::Read;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A fresh temporary file beside `path`, created with the usual permissions.
int CreateTemporary(const std::string& path, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool ReplaceFile(const std::string& path, std::string_view text) {
  struct stat old {};
  const bool hadFile = ::stat(path.c_str(), &old) == 0;
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) return false;
  bool ok = (!hadFile || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, text) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename lives in the folder; make it durable too. A folder that cannot
  // be synced does not undo a completed replacement.
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The file a path names, following a symbolic link so that the link survives.
std::string ResolvedPath(const QString& path) {
  const std::string local = QFile::encodeName(path).toStdString();
  char* real = ::realpath(local.c_str(), nullptr);
  if (real == nullptr) return local;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

}  // namespace

QString SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/kalvaro/") + QString::fromLatin1(SettingsFileName);
}

void LoadPortSettings(const QString& path, PortSettings& settings) {
  std::string text;
  switch (ReadFileText(QFile::encodeName(path).toStdString(), text)) {
    case ReadOutcome::Missing:
      return;
    case ReadOutcome::Failed:
      throw EComPort(std::string(LoadFailedText));
    case ReadOutcome::Read:
      LoadPortSettingsFromText(text, settings);
      return;
  }
}

void StorePortSettings(const QString& path, const PortSettings& settings) {
  const std::string target = ResolvedPath(path);
  std::string text;
  // Foreign keys and sections must survive, so an unreadable old file stops the store.
  if (ReadFileText(target, text) == ReadOutcome::Failed)
    throw EComPort(std::string(StoreFailedText));
  if (!QDir().mkpath(QFileInfo(QFile::decodeName(target.c_str())).absolutePath()) ||
      !ReplaceFile(target, StorePortSettingsToText(text, settings))) {
    throw EComPort(std::string(StoreFailedText));
  }
}

}  // namespace kalvaro
