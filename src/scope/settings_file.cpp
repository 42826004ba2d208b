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

#include "files/bounded_read.h"
#include "files/save_file.h"
#include "scope/com_port_error.h"
#include "scope/settings_text.h"

namespace kalvaro {
namespace {

enum class ReadOutcome { Read, Missing, Failed };

// The most a settings file may hold: a few dozen lines, with room to spare
// for keys and sections of others.
constexpr std::size_t MaxSettingsFileBytes = 64 * 1024;

// Reads the whole settings file. `reason` says why it failed: the system's
// words, what the path names instead of a text file, or its size.
ReadOutcome ReadFileText(const std::string& path, std::string& text, std::string& reason) {
  BoundedRead read = ReadBounded(path, MaxSettingsFileBytes);
  if (read.status == ReadStatus::Missing) return ReadOutcome::Missing;
  if (read.status == ReadStatus::Failed) {
    reason = read.reason;
    return ReadOutcome::Failed;
  }
  text = std::move(read.bytes);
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
