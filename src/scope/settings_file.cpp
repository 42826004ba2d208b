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
#include <cstring>
#include <string>

#include "files/save_file.h"
#include "scope/com_port_error.h"
#include "scope/settings_text.h"

namespace kalvaro {
namespace {

enum class ReadOutcome { Read, Missing, Failed };

// Reads the whole settings file. `reason` says why it failed: the system's
// words, or what the path names instead of a text file.
ReadOutcome ReadFileText(const std::string& path, std::string& text, std::string& reason) {
  // Non-blocking, so that a named pipe cannot hold the start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return ReadOutcome::Missing;
    reason = std::strerror(errno);
    return ReadOutcome::Failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = S_ISDIR(info.st_mode)    ? std::strerror(EISDIR)
             : S_ISFIFO(info.st_mode) ? "a named pipe, not a file"
                                      : "not a regular file";
    ::close(fd);
    return ReadOutcome::Failed;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return ReadOutcome::Failed;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // No text file holds a zero byte: this is some other file, which neither a
  // load nor a store may take for settings.
  if (text.find('\0') != std::string::npos) {
    reason = "not a text file";
    return ReadOutcome::Failed;
  }
  return ReadOutcome::Read;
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
  std::string reason;
  switch (ReadFileText(QFile::encodeName(path).toStdString(), text, reason)) {
    case ReadOutcome::Missing:
      return;
    case ReadOutcome::Failed:
      throw EComPort(std::string(LoadFailedText) + ": " + path.toStdString() + ": " + reason);
    case ReadOutcome::Read:
      LoadPortSettingsFromText(text, settings);
      return;
  }
}

void StorePortSettings(const QString& path, const PortSettings& settings) {
  const std::string target = ResolvedPath(path);
  const auto fail = [&](const std::string& reason) {
    throw EComPort(std::string(StoreFailedText) + ": " + path.toStdString() + ": " + reason);
  };
  std::string text;
  std::string reason;
  // Foreign keys and sections must survive, so an unreadable old file stops the store.
  if (ReadFileText(target, text, reason) == ReadOutcome::Failed) fail(reason);
  if (!QDir().mkpath(QFileInfo(QFile::decodeName(target.c_str())).absolutePath())) {
    fail("the folder could not be created");
  }
  const std::string stored = StorePortSettingsToText(text, settings);
  const SaveOutcome saved = SaveFile(target, stored.data(), stored.size());
  if (!saved.ok) fail(saved.reason);
}

}  // namespace kalvaro
