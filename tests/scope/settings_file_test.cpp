// The settings file on disk: where it lives, a missing or unreadable file, and
// stores that fail without harming the old file.
#include "scope/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "file_size_limit.h"
#include "scope/com_port_error.h"

namespace kalvaro {
namespace {

const char* const FirstRunText =
    "[ComPort1]\nPort=COM1\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\n"
    "FlowControl=Hardware\n";

class SettingsFileTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  static void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir dir_;
};

TEST_F(SettingsFileTest, PathIsInThePerUserConfigurationFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
  EXPECT_EQ(SettingsFilePath(), dir_.path() + "/kalvaro/morvane.ini");
  if (saved.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", saved);
  }
}

TEST_F(SettingsFileTest, MissingFileIsAFirstRunAndStoreCreatesIt) {
  const QString path = Path("kalvaro/morvane.ini");  // the folder does not exist yet
  PortSettings settings;
  settings.BaudRate = TBaudRate::br110;
  LoadPortSettings(path, settings);
  EXPECT_EQ(settings.BaudRate, TBaudRate::br110);

  StorePortSettings(path, PortSettings{});
  EXPECT_EQ(Read(path), FirstRunText);
  LoadPortSettings(path, settings);
  EXPECT_EQ(settings, PortSettings{});
}

TEST_F(SettingsFileTest, StoreKeepsForeignContentPermissionsAndSymbolicLinks) {
  const QString target = Path("real.ini");
  const QString link = Path("morvane.ini");
  Write(target, "[Other]\nkey=value\n[ComPort1]\nPort=COM4\nExtra=1\n");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(target, link));

  StorePortSettings(link, PortSettings{});

  EXPECT_EQ(Read(target),
            "[Other]\nkey=value\n[ComPort1]\nPort=COM1\nExtra=1\nBaudRate=115200\nStopBits=2\n"
            "DataBits=8\nParity=None\nFlowControl=Hardware\n");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), (QStringList{"morvane.ini", "real.ini"}));  // no temporary left
}

TEST_F(SettingsFileTest, UnreadableFileFailsToLoad) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("morvane.ini"));  // exists, cannot be read as a file
  PortSettings settings;
  try {
    LoadPortSettings(Path("morvane.ini"), settings);
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_STREQ(e.what(), "Failed to load settings");
  }
  EXPECT_EQ(settings, PortSettings{});
}

TEST_F(SettingsFileTest, RefusedStoreLeavesTheOldFileIntact) {
  const QByteArray old = "[ComPort1]\nPort=COM7\nBaudRate=9600\n";
  const QString path = Path("morvane.ini");
  struct Case {
    const char* name;
    QString path;
    void (*prepare)(const QString& dir);
  } cases[] = {
      {"disk full", path, nullptr},
      {"folder cannot be created", Path("blocked/morvane.ini"),
       [](const QString& dir) { Write(dir + "/blocked", "a file, not a folder"); }},
      {"path is a folder", Path("folder.ini"),
       [](const QString& dir) { QDir(dir).mkdir("folder.ini"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(path, old);
    if (c.prepare != nullptr) c.prepare(dir_.path());
    const QStringList before = Entries();
    {
      test::FileSizeLimit limit(c.prepare == nullptr ? 8 : RLIM_INFINITY);
      try {
        StorePortSettings(c.path, PortSettings{});
        ADD_FAILURE() << "no error";
      } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Failed to store settings");
      }
    }
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Entries(), before);  // no temporary left behind
  }
}

}  // namespace
}  // namespace kalvaro
