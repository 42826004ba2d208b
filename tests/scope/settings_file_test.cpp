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
#include <optional>
#include <string>

#include "as_nobody.h"
#include "file_size_limit.h"
#include "scope/com_port_error.h"

namespace kalvaro {
namespace {

// Loads and stores port settings on real files in a temporary folder, which is new for each test
// because gtest builds a new fixture object. The load and store tests put a file, link, pipe or
// folder in place, make the call, then compare bytes, file status or the folder's entries with
// what is expected. Where access rights decide the outcome, the calls run inside AsNobody and
// report back as one string that is checked outside. The text below is what storing default
// settings yields when there was no file.
const char* const FirstRunText =
    "[ComPort1]\nPort=COM1\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\n"
    "FlowControl=Hardware\n";

class SettingsFileTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // Static, so that the lambdas in the case tables can call it and still convert to plain function
  // pointers. A failed ASSERT leaves this function but not the calling test.
  static void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // The marker keeps a file that cannot be opened apart from an empty one.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }
  // Hidden entries count too, so a leftover temporary with a leading dot would show. QDir sorts by
  // name, which lets whole lists be compared.
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir dir_;
};

TEST_F(SettingsFileTest, PathIsInThePerUserConfigurationFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
  EXPECT_EQ(SettingsFilePath(), dir_.path() + "/kalvaro/morvane.ini");
  // A null array means the variable was not set, an empty one that it was set to nothing; the two
  // are restored differently. The check above is an EXPECT, so a failure there still reaches this.
  if (saved.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", saved);
  }
}

TEST_F(SettingsFileTest, MissingFileIsAFirstRunAndStoreCreatesIt) {
  const QString path = Path("kalvaro/morvane.ini");  // the folder does not exist yet
  PortSettings settings;
  // 110 baud serves as a marker: the default is 115200, so a load that put in defaults would be
  // noticed.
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
  // Owner-only rights differ from the usual 0644 of a new file, so a store that lost the old mode
  // would be seen.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(target, link));

  StorePortSettings(link, PortSettings{});

  // Port changes where it stands, from COM4 to COM1, and Extra stays; the five keys that were not
  // there follow at the end of the section.
  EXPECT_EQ(Read(target),
            "[Other]\nkey=value\n[ComPort1]\nPort=COM1\nExtra=1\nBaudRate=115200\nStopBits=2\n"
            "DataBits=8\nParity=None\nFlowControl=Hardware\n");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), (QStringList{"morvane.ini", "real.ini"}));  // no temporary left
}

// A file that is there but cannot be read as settings changes nothing, says
// which file and why, and is never overwritten by a later store.
TEST_F(SettingsFileTest, UnreadableFileFailsToLoadAndIsNotOverwritten) {
  const QString path = Path("morvane.ini");
  // The functions in `make` capture nothing and so get the path as an argument. The bad bytes
  // carry their length, 11 + 4 + 3 = 18, because a plain C string would end at the zero byte.
  struct Case {
    const char* name;
    void (*make)(const QString& path);
    const char* why;
  } cases[] = {
      {"a folder", [](const QString& p) { QDir().mkdir(p); }, "Is a directory"},
      {"a named pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
       "a named pipe, not a file"},
      {"bad bytes",
       [](const QString& p) { Write(p, QByteArray("[ComPort1]\nBaud\0\x01\xff", 18)); },
       "not a text file"},
      {"no read right",
       [](const QString& p) {
         // The content is valid on purpose: if it were read after all, the speed would become 9600
         // and the result "changed".
         Write(p, "[ComPort1]\nBaudRate=9600\n");
         ::chmod(QFile::encodeName(p).constData(), 0200);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is made anew for every case, since the same name is in turn a folder, a pipe and
    // a file. That also resets its owner, so the chown below is repeated.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    c.make(path);
    struct stat before {};
    // stat needs no read right on the file and does not wait on a pipe as an open could. The chown
    // that follows alters neither inode number, size nor modification time.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The user's folder and file (nobody's), who loads and stores.
    if (::geteuid() == 0) {
      // Root passes over permission bits, so mode 0200 would not stop it from reading.
      ASSERT_EQ(::chown(QFile::encodeName(dir_.path()).constData(), test::NobodyUid,
                        test::NogroupGid),
                0);
      ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), test::NobodyUid, test::NogroupGid),
                0);
    }
    const std::optional<std::string> said = test::AsNobody([&] {
      std::string out;
      PortSettings settings;
      settings.BaudRate = TBaudRate::br110;
      try {
        LoadPortSettings(path, settings);
        out += "loaded";
      } catch (const EComPort& e) {
        out += e.what();
      }
      out += settings.BaudRate == TBaudRate::br110 ? "|unchanged" : "|changed";
      try {
        StorePortSettings(path, PortSettings{});
        out += "|stored";
      } catch (const EComPort&) {
        out += "|refused";
      }
      return out;
    });
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said,
              "Failed to load settings: " + path.toStdString() + ": " + c.why + "|unchanged|refused");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // Another inode number would mean that a new file was moved into place; another size or
    // modification time, that the old one was written to.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

// Where a plain write could store, the store writes: a writable file in a
// read-only folder, with a second name that must keep showing it.
TEST_F(SettingsFileTest, StoreWritesInPlaceWhereItCannotReplace) {
  const QString path = Path("morvane.ini");
  Write(path, "[Other]\nkey=1\n");
  // A hard link shares the inode. Moving a new file over the first name would leave the second
  // with the old text.
  ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(Path("second-name.ini")).constData()),
            0);
  if (::geteuid() == 0) {
    // The user's (nobody's) file and folder; the store runs as that user.
    ASSERT_EQ(::chown(QFile::encodeName(dir_.path()).constData(), test::NobodyUid,
                      test::NogroupGid), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), test::NobodyUid, test::NogroupGid), 0);
  }
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0555);
  const std::optional<std::string> said = test::AsNobody([&] {
    try {
      StorePortSettings(path, PortSettings{});
      return std::string("stored");
    } catch (const EComPort& e) {
      return std::string(e.what());
    }
  });
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
  // The folder is writable again before any assertion can end the test, because QTemporaryDir has
  // to delete the entries in it.
  ASSERT_TRUE(said.has_value());
  EXPECT_EQ(*said, "stored");
  EXPECT_EQ(Read(path), QByteArray("[Other]\nkey=1\n") + FirstRunText);
  // Two unreadable files would also compare equal, but the line above has already fixed the
  // content of the first.
  EXPECT_EQ(Read(Path("second-name.ini")), Read(path));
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
    // Taken after the preparation, so "blocked" and "folder.ini", which stay for later cases, are
    // in both lists.
    const QStringList before = Entries();
    {
      // A null `prepare` marks the full disk: the new text needs 92 bytes and the limit is 8. The
      // other cases run without a limit, so their failure comes from the path. The block ends the
      // limit before the files are checked.
      test::FileSizeLimit limit(c.prepare == nullptr ? 8 : RLIM_INFINITY);
      try {
        StorePortSettings(c.path, PortSettings{});
        ADD_FAILURE() << "no error";
      } catch (const EComPort& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "Failed to store settings: " + c.path.toStdString() + ": "))
            << e.what();
      }
    }
    // The old file is checked in every case, also where the store was aimed at another path.
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Entries(), before);  // no temporary left behind
  }
}

}  // namespace
}  // namespace kalvaro
