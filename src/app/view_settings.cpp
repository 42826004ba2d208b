#include "app/view_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace kalvaro {
namespace {

constexpr char Group[] = "View";

QString Tr(const char* text) {
  return QCoreApplication::translate("kalvaro::ViewSettings", text);
}

// Why the file cannot be taken as settings; empty when it can (or is missing).
QString Unreadable(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return {};
  if (!info.exists()) return Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "a link to nothing"));
  if (!info.isFile()) {
    return info.isDir() ? Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "a folder, not a file"))
                        : Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "not a regular file"));
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  // No text file holds a zero byte.
  if (file.readAll().contains('\0')) {
    return Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "not a text file"));
  }
  return {};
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
  const QString unreadable = Unreadable(path_);
  if (!unreadable.isEmpty()) return note(unreadable);
  QSettings file(path_, QSettings::IniFormat);
  if (file.status() != QSettings::NoError) {
    return note(file.status() == QSettings::FormatError
                    ? Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "not a settings file"))
                    : Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "cannot be read")));
  }
  file.beginGroup(Group);
  QStringList refused;
  for (const Key& key : keys_) {
    if (!file.contains(key.name)) continue;
    if (!key.apply(file.value(key.name))) {
      key.reset();
      refused << key.name;
    }
  }
  if (refused.isEmpty()) return {};
  return {
      Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "View settings not taken: %1"))
          .arg(refused.join(", ")),
      Tr(QT_TRANSLATE_NOOP("kalvaro::ViewSettings", "%1: %2 not valid, left as at first start"))
          .arg(path, refused.join(", "))};
}

bool ViewSettings::Store() const {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // A file that is not one (a folder, a device) is left alone.
  const QFileInfo info(path_);
  if (info.exists() && !info.isFile()) return false;
  QSettings file(path_, QSettings::IniFormat);
  // Unchanged, the file is left as it is: writing it syncs it to the disk,
  // which would hold up the end of the program for nothing.
  QStringList stored = file.allKeys();
  bool same = file.status() == QSettings::NoError && stored.size() == std::ssize(keys_);
  for (const Key& key : keys_) {
    const QString name = QString(Group) + "/" + key.name;
    if (!same) break;
    const QVariant now = key.read();
    const QVariant before = file.value(name);
    same = now.typeId() == QMetaType::QByteArray ? before.toByteArray() == now.toByteArray()
                                                   : before.toString() == now.toString();
  }
  if (same) return true;
  file.clear();
  file.beginGroup(Group);
  for (const Key& key : keys_) file.setValue(key.name, key.read());
  file.endGroup();
  file.sync();
  return file.status() == QSettings::NoError;
}

void ViewSettings::Reset() {
  for (const Key& key : keys_) key.reset();
}

}  // namespace kalvaro
