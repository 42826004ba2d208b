#include "app/view_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/texts.h"
#include "files/bounded_read.h"
#include "files/save_file.h"

namespace kalvaro {
namespace {

constexpr char Group[] = "View";

QString Tr(const char* text) {
  return QCoreApplication::translate("kalvaro::ViewSettings", text);
}

// The most a view file may hold: its keys with four references in them take
// some 100 KB; a larger file is none of this program's.
constexpr std::size_t MaxViewFileBytes = 4 << 20;

std::string Local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// INI text through QSettings, in a private folder of its own: the view file
// itself is only ever read whole (within its limit, never blocking) and
// written by the save routine, which keeps its links, owner, rights, access
// control list and extended attributes.
class IniText {
 public:
  IniText() : path_(dir_.filePath("view.ini")) {}
  bool Usable() const { return dir_.isValid(); }
  // Settings parsed from `bytes`.
  std::unique_ptr<QSettings> Parse(const std::string& bytes) const {
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
      return nullptr;
    }
    file.close();
    return std::make_unique<QSettings>(path_, QSettings::IniFormat);
  }
  // The text of what `fill` puts into empty settings.
  std::optional<std::string> Make(const std::function<void(QSettings&)>& fill) const {
    QFile::remove(path_);
    {
      QSettings settings(path_, QSettings::IniFormat);
      fill(settings);
      settings.sync();
      if (settings.status() != QSettings::NoError) return std::nullopt;
    }
    const BoundedRead read = ReadBounded(Local(path_), MaxViewFileBytes);
    if (read.status != ReadStatus::Read) return std::nullopt;
    return read.bytes;
  }

 private:
  QTemporaryDir dir_;
  QString path_;
};

// Why the view could not be saved where it is to be, as far as can be told
// before: empty when it seems it can.
QString NotWritable(const QString& path) {
  const std::string file = Local(path);
  if (::faccessat(AT_FDCWD, file.c_str(), F_OK, AT_EACCESS) == 0) {
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0
               ? QString()
               : QString::fromLocal8Bit(std::strerror(errno));
  }
  // A file to be made: the nearest folder there is must take it.
  QString folder = QFileInfo(path).absolutePath();
  while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder) {
    folder = QFileInfo(folder).absolutePath();
  }
  return ::faccessat(AT_FDCWD, Local(folder).c_str(), W_OK | X_OK, AT_EACCESS) == 0
             ? QString()
             : QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString ViewSettings::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/kalvaro/view.ini");
}

ViewSettings::ViewSettings(QString path) : path_(std::move(path)) {}

void ViewSettings::Add(Key key) {
  keys_.push_back(std::move(key));
}

ViewSettings::Note ViewSettings::Load() {
  const QString path = QDir::toNativeSeparators(path_);
  const auto note = [&path](const QString& why) {
    return Note{
        Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "View settings not used: %1")).arg(why),
        Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "%1: %2; the view starts as at first start"))
            .arg(path, why)};
  };
  // A file that is no view file is kept aside under NAME.bad before the view
  // is stored anew, so that nothing the user had there is lost unasked.
  const auto keepAside = [&](const QString& why) {
    const QString aside = path_ + QStringLiteral(".bad");
    if (::rename(Local(path_).c_str(), Local(aside).c_str()) != 0) {
      keep_ = false;
      return note(Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings",
                                       "%1; left as it is and not written over (%2)"))
                      .arg(why, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return note(Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "%1; kept as %2"))
                    .arg(why, QFileInfo(aside).fileName()));
  };
  keep_ = true;
  const BoundedRead read = ReadBounded(Local(path_), MaxViewFileBytes);
  if (read.status == ReadStatus::Failed) {
    QFileInfo info(path_);
    const QString why = TranslatedFileReason(QString::fromLocal8Bit(read.reason));
    // A regular file too large or unreadable: aside; a folder or a pipe is
    // left alone (and never written over).
    if (info.isFile() && !info.isSymLink()) return keepAside(why);
    return note(info.isDir()
                    ? Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "a folder, not a file"))
                    : why);
  }
  if (const QString why = NotWritable(path_); !why.isEmpty()) {
    notWritable_ = Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings",
                                        "View settings will not be kept: %1"))
                       .arg(why);
  }
  if (read.status == ReadStatus::Missing) {
    if (notWritable_.isEmpty()) return {};
    return {notWritable_, path + ": " + notWritable_};
  }
  // No text file holds a zero byte.
  if (read.bytes.find('\0') != std::string::npos) {
    return keepAside(Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "not a text file")));
  }
  const IniText ini;
  const std::unique_ptr<QSettings> file = ini.Parse(read.bytes);
  if (file == nullptr || file->status() != QSettings::NoError) {
    if (file != nullptr && file->status() == QSettings::FormatError) {
      return keepAside(Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "not a settings file")));
    }
    return note(Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "cannot be read")));
  }
  file->beginGroup(Group);
  QStringList refused;
  for (const Key& key : keys_) {
    if (!file->contains(key.name)) continue;
    if (!key.apply(file->value(key.name))) {
      key.reset();
      refused << key.name;
    }
  }
  if (refused.isEmpty()) {
    if (notWritable_.isEmpty()) return {};
    return {notWritable_, path + ": " + notWritable_};
  }
  return {
      Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "View settings not taken: %1"))
          .arg(refused.join(", ")),
      Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "%1: %2 not valid, left as at first start"))
          .arg(path, refused.join(", "))};
}

QString ViewSettings::Store() const {
  if (!keep_) return Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "the file there is kept"));
  QDir().mkpath(QFileInfo(path_).absolutePath());
  const BoundedRead read = ReadBounded(Local(path_), MaxViewFileBytes);
  // A file that is not one (a folder, a device) is left alone.
  if (read.status == ReadStatus::Failed) return QString::fromLocal8Bit(read.reason);
  const IniText ini;
  if (!ini.Usable()) return Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "no temporary folder"));
  // Unchanged, the file is left as it is: writing it syncs it to the disk,
  // which would hold up the end of the program for nothing.
  if (read.status == ReadStatus::Read && read.bytes.find('\0') == std::string::npos) {
    const std::unique_ptr<QSettings> file = ini.Parse(read.bytes);
    if (file != nullptr) {
      const QStringList stored = file->allKeys();
      bool same = file->status() == QSettings::NoError && stored.size() == std::ssize(keys_);
      for (const Key& key : keys_) {
        const QString name = QString(Group) + "/" + key.name;
        if (!same) break;
        const QVariant now = key.read();
        const QVariant before = file->value(name);
        same = now.typeId() == QMetaType::QByteArray ? before.toByteArray() == now.toByteArray()
                                                       : before.toString() == now.toString();
      }
      if (same) return {};
    }
  }
  const std::optional<std::string> text = ini.Make([this](QSettings& file) {
    file.beginGroup(Group);
    for (const Key& key : keys_) file.setValue(key.name, key.read());
    file.endGroup();
  });
  if (!text) return Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "the settings could not be put into words"));
  const SaveOutcome saved = SaveFile(Local(path_), text->data(), text->size());
  return saved.ok ? QString() : QString::fromLocal8Bit(saved.reason);
}

void ViewSettings::Reset() {
  for (const Key& key : keys_) key.reset();
}

void ViewSettings::StoreAtExit() const {
  const QString failed = Store();
  if (!failed.isEmpty()) {
    std::fprintf(stderr, "kalvaro: view settings not saved: %s: %s\n",
                 QFile::encodeName(Path()).constData(), failed.toLocal8Bit().constData());
  }
}

}  // namespace kalvaro
