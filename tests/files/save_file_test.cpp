// Saving over what is already there: the user keeps the file as the system
// knows it (its owner, group, rights and other names) and every right to save
// that a plain write gives, and nothing but a regular file is ever replaced.
#include "files/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "enforced_access_rights.h"
#include "temp_folder_test.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;

class SaveFileTest : public TempFolderTest {
 protected:
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
};

constexpr uid_t Nobody = 65534;

// An existing file whose replacement by rename would not be the same file:
// it is written in place, so it keeps its inode, owner, group, rights and
// other names. Its own file with one link in a writable folder is replaced
// in one step and keeps its rights and group.
TEST_F(SaveFileTest, ExistingFileStaysTheSameFileToItsUsers) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;  // -1: ours
    gid_t group;  // -1: ours
    bool hardLink;
    bool readOnlyFolder;
    bool sameInode;  // written in place
  };
  const uid_t self = ::geteuid();
  const Case cases[] = {
      {"own file, one link", 0640, self, static_cast<gid_t>(-1), false, false, false},
      {"own file, another group", 0660, self, Nobody, false, false, false},
      {"read-only folder", 0644, self, static_cast<gid_t>(-1), false, true, true},
      {"second hard link", 0644, self, static_cast<gid_t>(-1), true, false, true},
      {"another owner", 0666, Nobody, Nobody, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(dir_, fs::perms::owner_all);
    for (const auto& name : Listing()) fs::remove(PathOf(name));
    const std::string path = PathOf("data.hmg");
    Write(path, "old contents, longer than the new ones");
    if (c.hardLink) {
      ASSERT_EQ(::link(path.c_str(), PathOf("other-name").c_str()), 0);
    }
    // Giving a file away needs root; an ordinary user meets such files only
    // from others, so the case is left out there.
    if ((c.owner != self || c.group != static_cast<gid_t>(-1)) &&
        ::chown(path.c_str(), c.owner, c.group) != 0) {
      continue;
    }
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const struct stat before = Stat(path);
    if (c.readOnlyFolder) fs::permissions(dir_, fs::perms(0555));
    SaveOutcome saved;
    {
      test::EnforcedAccessRights rights;
      if (!rights.enforced()) GTEST_SKIP() << "the system would not drop root's access override";
      saved = SaveFile(path, "new", 3);
    }
    EXPECT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(Read(path), "new");
    const struct stat after = Stat(path);
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (c.hardLink) {
      EXPECT_EQ(Read(PathOf("other-name")), "new");
    }
    fs::permissions(dir_, fs::perms::owner_all);
    const std::vector<std::string> left = Listing();
    for (const auto& name : left) EXPECT_NE(name[0], '.') << "temporary left: " << name;
  }
}

// Whatever is not a regular file is refused, says what it is, and stays as it
// was; a named pipe without a reader must not hold the save.
TEST_F(SaveFileTest, FolderPipeAndDeviceAreRefused) {
  ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
  const bool device = ::mknod(PathOf("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  fs::create_symlink(PathOf("pipe"), PathOf("link-to-pipe"));
  struct Case {
    const char* name;
    const char* reason;
    mode_t type;
  };
  std::vector<Case> cases = {{"folder", "Is a directory", S_IFDIR},
                             {"pipe", "a named pipe, not a file", S_IFIFO},
                             {"link-to-pipe", "a named pipe, not a file", S_IFLNK}};
  if (device) cases.push_back({"null", "a device, not a file", S_IFCHR});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto saving = std::async(std::launch::async, [&] { return SaveFile(PathOf(c.name), "x", 1); });
    ASSERT_EQ(saving.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
    const SaveOutcome saved = saving.get();
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, c.reason);
    EXPECT_EQ(Stat(PathOf(c.name)).st_mode & S_IFMT, c.type);
  }
  std::vector<std::string> expected = {"folder", "link-to-pipe", "pipe"};
  if (device) expected.insert(expected.begin() + 2, "null");
  EXPECT_EQ(Listing(), expected);
}

}  // namespace
}  // namespace kalvaro
