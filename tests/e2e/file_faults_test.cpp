// "Save" and "Load" through the main window when the file system says no: a
// refused write, a full disk, a file that vanishes between the dialog and
// the read, a folder chosen as the file, a file that may not be read. In each
// case the user's data, picture and files stay as they were, and what the
// user is told names the file and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/sa.h"
#include "as_nobody.h"
#include "file_size_limit.h"
#include "recording_dialogs.h"
#include "scope_sim_process.h"
#include "small_disk.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;

// Deletes the chosen file as the open dialog closes, as another program
// might between the user's choice and the read.
class VanishingFileDialogs : public RecordingDialogs {
 public:
  bool vanish = false;
  std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogSetup& setup) override {
    auto name = RecordingDialogs::GetOpenFileName(parent, setup);
    if (vanish && name) QFile::remove(*name);
    return name;
  }
};

enum class Fault {
  ReadOnlyFolder,      // save: a new file in a folder that may not be written
  WriteProtectedFile,  // save: the file itself is protected
  FullDisk,            // save: no space left
  FolderChosenToSave,  // save: the name is a folder's
  VanishedFile,        // load: gone between dialog and read
  FolderChosenToLoad,  // load: the name is a folder's
  UnreadableFile,      // load: the file may not be read
};

struct Case {
  const char* name;
  Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class FileFaultsTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid() && files.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    sim = std::make_unique<ScopeSimProcess>(std::vector<std::string>{});
    ASSERT_TRUE(sim->ok()) << sim->error();
    QDir().mkpath(config.filePath("kalvaro"));
    QFile ini(config.filePath("kalvaro/morvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[ComPort1]\nPort=" + sim->device() +
               "\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\nFlowControl=None\n")
                  .c_str());
    ini.close();
    spec = std::make_unique<TSpec>(dialogs);
    ASSERT_TRUE(dialogs.boxes.empty());
    spec->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(spec.get()));
  }
  void TearDown() override {
    spec.reset();
    std::error_code ec;
    fs::permissions(files.path().toStdString(), fs::perms::owner_all, ec);
  }

  QString PathOf(const QString& name) const { return files.filePath(name); }
  // Makes a file or folder the user's own, where the user is nobody (see
  // test::ProcessAsNobody); run by an ordinary user it is its own already.
  static void OwnedByUser(const QString& path) {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(qPrintable(path), test::NobodyUid, test::NogroupGid), 0) << path.toStdString();
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  static QByteArray Pattern(std::uint8_t seed) {
    QByteArray b(2049, 0);
    for (int i = 0; i < b.size(); ++i) b[i] = static_cast<char>(seed + i * 7 + i / 256);
    return b;
  }
  void Load(const QString& path) {
    dialogs.fileAnswers = {path};
    spec->Load1->trigger();
  }
  void Save(const QString& path) {
    dialogs.fileAnswers = {path};
    spec->Save1->trigger();
  }

  QTemporaryDir config;
  QTemporaryDir files;
  std::unique_ptr<ScopeSimProcess> sim;
  VanishingFileDialogs dialogs;
  std::unique_ptr<TSpec> spec;
};

TEST_P(FileFaultsTest, DataAndFilesStayAndTheUserIsToldWhy) {
  // What the user has: a waveform loaded from a file, drawn, and named in the
  // status bar; another file that a save might replace.
  const QString loaded = PathOf("loaded.hmg");
  Write(loaded, Pattern(11));
  Load(loaded);
  ASSERT_TRUE(dialogs.boxes.empty());
  ASSERT_EQ(spec->StatusText(), loaded);
  const SampleBlock samples = spec->Record.Samples1;
  const std::uint8_t code = spec->Record.TimebaseCode;
  const QImage picture = spec->PlotImage();
  const QString existing = PathOf("existing.hmg");
  Write(existing, Pattern(99));

  QString box;                  // the error box, if one must show
  QString statusText = loaded;  // the status bar afterwards
  // The rows of access rights: set up as root, the operation as the user.
  OwnedByUser(files.path());
  OwnedByUser(existing);
  std::unique_ptr<test::ProcessAsNobody> user;
  std::unique_ptr<test::SmallDisk> disk;
  std::unique_ptr<test::FileSizeLimit> limit;
  switch (GetParam().fault) {
    case Fault::ReadOnlyFolder:
    case Fault::WriteProtectedFile: {
      const bool folder = GetParam().fault == Fault::ReadOnlyFolder;
      ::chmod(qPrintable(folder ? files.path() : existing), folder ? 0555 : 0444);
      user = std::make_unique<test::ProcessAsNobody>();
      if (!user->held()) KALVARO_CANNOT_SET_UP("the tests could not become nobody");
      const QString target = folder ? PathOf("new.hmg") : existing;
      Save(target);
      box = QString("Could not save \"%1\": Permission denied").arg(target);
      break;
    }
    case Fault::FullDisk: {
      const QString full = PathOf("disk");
      QDir().mkpath(full);
      disk = std::make_unique<test::SmallDisk>(full.toStdString(), 8192);
      const QString target = full + "/existing.hmg";
      if (disk->mounted()) {
        Write(target, Pattern(99));
        Write(full + "/filler", QByteArray(4096, 1));  // the rest of the disk
        box = QString("Could not save \"%1\": No space left on device").arg(target);
      } else {
        // Without the right to mount, a file size limit stands in for it.
        Write(target, Pattern(99));
        limit = std::make_unique<test::FileSizeLimit>(1000);
        box = QString("Could not save \"%1\": File too large").arg(target);
      }
      Save(target);
      limit.reset();
      EXPECT_EQ(Read(target), Pattern(99));
      EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                disk->mounted() ? QStringList({"existing.hmg", "filler"})
                                : QStringList({"existing.hmg"}));
      break;
    }
    case Fault::FolderChosenToSave:
      QDir().mkpath(PathOf("folder.hmg"));
      Save(PathOf("folder.hmg"));
      box = QString("Could not save \"%1\": Is a directory").arg(PathOf("folder.hmg"));
      EXPECT_TRUE(QFileInfo(PathOf("folder.hmg")).isDir());
      break;
    case Fault::VanishedFile:
      Write(PathOf("vanishing.hmg"), Pattern(55));
      dialogs.vanish = true;
      Load(PathOf("vanishing.hmg"));
      statusText = "!! file load ERROR !!";
      break;
    case Fault::FolderChosenToLoad:
      QDir().mkpath(PathOf("folder.hmg"));
      Load(PathOf("folder.hmg"));
      statusText = "!! file load ERROR !!";
      break;
    case Fault::UnreadableFile:
      Write(PathOf("secret.hmg"), Pattern(77));
      OwnedByUser(PathOf("secret.hmg"));
      ::chmod(qPrintable(PathOf("secret.hmg")), 0);
      user = std::make_unique<test::ProcessAsNobody>();
      if (!user->held()) KALVARO_CANNOT_SET_UP("the tests could not become nobody");
      Load(PathOf("secret.hmg"));
      statusText = "!! file load ERROR !!";
      break;
  }
  user.reset();
  disk.reset();

  if (box.isEmpty()) {
    EXPECT_TRUE(dialogs.boxes.empty());
  } else {
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].error);
    EXPECT_EQ(dialogs.boxes[0].text, box);
  }
  EXPECT_EQ(spec->StatusText(), statusText);
  EXPECT_EQ(spec->Record.Samples1, samples);
  EXPECT_EQ(spec->Record.TimebaseCode, code);
  EXPECT_TRUE(spec->PlotImage() == picture);
  EXPECT_EQ(Read(loaded), Pattern(11));
  EXPECT_EQ(Read(existing), Pattern(99));
  // No temporary file left behind.
  const QStringList left =
      QDir(files.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : left) EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// Where a plain write could save, "Save" saves too, and the file stays the one
// its other names show; a named pipe or a device chosen as the file is refused
// at once, with what it is, and stays as it was.
TEST_F(FileFaultsTest, SaveWritesWhereAPlainWriteCouldButNeverIntoAPipeOrDevice) {
  const QString existing = PathOf("existing.hmg");
  Write(existing, Pattern(99));
  ASSERT_EQ(::link(qPrintable(existing), qPrintable(PathOf("second-name.hmg"))), 0);
  OwnedByUser(files.path());
  OwnedByUser(existing);
  ::chmod(qPrintable(files.path()), 0555);
  {
    test::ProcessAsNobody user;
    if (!user.held()) KALVARO_CANNOT_SET_UP("the tests could not become nobody");
    Save(existing);
  }
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(spec->StatusText(), existing);
  EXPECT_EQ(Read(existing), QByteArray(2049, 0));  // nothing measured yet: zeros
  EXPECT_EQ(Read(PathOf("second-name.hmg")), QByteArray(2049, 0));

  ::chmod(qPrintable(files.path()), 0755);
  struct Special {
    QString name;
    QString what;
    bool made;
  } specials[] = {
      {PathOf("pipe.hmg"), "a named pipe, not a file",
       ::mkfifo(qPrintable(PathOf("pipe.hmg")), 0644) == 0},
      {PathOf("null.hmg"), "a device, not a file",
       ::mknod(qPrintable(PathOf("null.hmg")), S_IFCHR | 0666, ::makedev(1, 3)) == 0},
  };
  for (const Special& s : specials) {
    if (!s.made) continue;  // only root makes device nodes
    SCOPED_TRACE(s.name.toStdString());
    dialogs.boxes.clear();
    Save(s.name);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QString("Could not save \"%1\": %2").arg(s.name, s.what));
    EXPECT_EQ(spec->StatusText(), existing);
    struct stat st {};
    ASSERT_EQ(::lstat(qPrintable(s.name), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
}

const Case Cases[] = {
    {"ReadOnlyFolder", Fault::ReadOnlyFolder},
    {"WriteProtectedFile", Fault::WriteProtectedFile},
    {"FullDisk", Fault::FullDisk},
    {"FolderChosenToSave", Fault::FolderChosenToSave},
    {"VanishedFile", Fault::VanishedFile},
    {"FolderChosenToLoad", Fault::FolderChosenToLoad},
    {"UnreadableFile", Fault::UnreadableFile},
};
INSTANTIATE_TEST_SUITE_P(Files, FileFaultsTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvaro
