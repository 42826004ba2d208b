// Saving over what is already there: the user keeps the file as the system
// knows it (its owner, group, rights and other names) and every right to save
// that a plain write gives, and nothing but a regular file is ever replaced.
#include "files/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "acl_granting.h"
#include "as_nobody.h"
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
// in one step and keeps its rights and group. The save runs as an ordinary
// user (nobody) whose files these are, also where the tests run as root.
TEST_F(SaveFileTest, ExistingFileStaysTheSameFileToItsUsers) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool hardLink;
    bool readOnlyFolder;
    bool sameInode;  // written in place
  };
  const uid_t self = ::geteuid() == 0 ? Nobody : ::geteuid();
  const gid_t ours = ::geteuid() == 0 ? test::NogroupGid : ::getegid();
  const Case cases[] = {
      {"own file, one link", 0640, self, ours, false, false, false},
      // A group the user is not in cannot be given to a new file: in place.
      {"own file, another group", 0660, self, 0, false, false, true},
      {"read-only folder", 0644, self, ours, false, true, true},
      {"second hard link", 0644, self, ours, true, false, true},
      {"another owner", 0666, 0, 0, false, false, true},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(dir_, fs::perms::owner_all);
    for (const auto& name : Listing()) fs::remove(PathOf(name));
    const std::string path = PathOf("data.hmg");
    Write(path, "old contents, longer than the new ones");
    if (c.hardLink) {
      ASSERT_EQ(::link(path.c_str(), PathOf("other-name").c_str()), 0);
    }
    // Giving files away needs root; an ordinary user meets another's files
    // only from others, so those cases are left out there.
    if (!root && (c.owner != self || c.group != ours)) continue;
    if (root) {
      ASSERT_EQ(::chown(dir_.c_str(), self, ours), 0);
      ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const struct stat before = Stat(path);
    if (c.readOnlyFolder) fs::permissions(dir_, fs::perms(0555));
    const std::optional<std::string> said = test::AsNobody([&] {
      const SaveOutcome saved = SaveFile(path, "new", 3);
      return saved.ok ? std::string("ok") : saved.reason;
    });
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "ok");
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

// Written in place (here: a file with a second name), only the old bytes that
// the new ones overwrite are held to be put back, never the whole old file:
// a 4 GiB old file is saved over within 256 MiB of memory. A write that fails
// half way (a file size limit) leaves the old file whole, whether it was
// longer or shorter than the new one, under both its names.
TEST_F(SaveFileTest, InPlaceKeepsOnlyWhatItOverwritesAndPutsItBack) {
  struct Case {
    const char* name;
    std::uint64_t oldSize;  // a sparse file, marked at its start and end
    std::size_t newSize;
    rlim_t fileSizeLimit;  // RLIM_INFINITY: writing succeeds
  };
  const Case cases[] = {
      {"a 4 GiB old file", 4ull << 30, 2049, RLIM_INFINITY},
      {"a failed write over a longer file", 8192, 6000, 4096},
      {"a failed write over a shorter file", 3000, 6000, 4096},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : Listing()) fs::remove(PathOf(name));
    const std::string path = PathOf("data.csv");
    {
      std::ofstream out(path, std::ios::binary);
      out << "OLD-START";
      out.seekp(static_cast<std::streamoff>(c.oldSize - 7));
      out << "OLD-END";
    }
    ASSERT_EQ(fs::file_size(path), c.oldSize);
    ASSERT_EQ(::link(path.c_str(), PathOf("other-name").c_str()), 0);
    if (root) {
      ASSERT_EQ(::chown(dir_.c_str(), Nobody, test::NogroupGid), 0);
      ASSERT_EQ(::chown(path.c_str(), Nobody, test::NogroupGid), 0);
    }
    const std::string bytes(c.newSize, 'n');
    const std::optional<std::string> said = test::AsNobody([&] {
      // The memory the process may take from here on, and the file size.
      rlimit memory{};
      rlimit fileSize{};
      ::getrlimit(RLIMIT_AS, &memory);
      ::getrlimit(RLIMIT_FSIZE, &fileSize);
      std::ifstream status("/proc/self/statm");
      unsigned long long pages = 0;
      status >> pages;
      rlimit lower = memory;
      lower.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256ull << 20);
      ::setrlimit(RLIMIT_AS, &lower);
      const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);
      rlimit limited = fileSize;
      limited.rlim_cur = c.fileSizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &limited);
      std::string result;
      try {
        const SaveOutcome saved = SaveFile(path, bytes.data(), bytes.size());
        result = saved.ok ? "ok" : saved.reason;
      } catch (const std::bad_alloc&) {
        result = "out of memory";
      }
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
      std::signal(SIGXFSZ, xfsz);
      ::setrlimit(RLIMIT_AS, &memory);
      return result;
    });
    ASSERT_TRUE(said.has_value());
    for (const char* name : {"data.csv", "other-name"}) {
      SCOPED_TRACE(name);
      if (c.fileSizeLimit == RLIM_INFINITY) {
        EXPECT_EQ(*said, "ok");
        EXPECT_EQ(Read(PathOf(name)), bytes);
      } else {
        EXPECT_EQ(*said, std::strerror(EFBIG));
        const std::string old =
            "OLD-START" + std::string(static_cast<std::size_t>(c.oldSize) - 16, '\0') + "OLD-END";
        EXPECT_EQ(Read(PathOf(name)), old);
      }
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"data.csv", "other-name"}));
  }
}

// The value of an extended attribute; nullopt where the file has none.
std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[512];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// The replacement gets the old file's access control list and extended
// attributes, and none it did not have (an access control list the folder
// would give a new file); a file written in place keeps its own anyway.
TEST_F(SaveFileTest, AccessControlListAndExtendedAttributesAreKept) {
  const std::string acl = test::AclGranting(Nobody);
  const std::string probe = PathOf("probe");
  Write(probe, "");
  if (::setxattr(probe.c_str(), "user.kalvaro", "1", 1, 0) != 0 ||
      ::setxattr(probe.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system here takes no access control lists or user attributes: "
                 << std::strerror(errno);
  }
  fs::remove(probe);
  struct Case {
    const char* name;
    bool withAttributes;  // the old file has an ACL and a user attribute
    bool folderDefault;   // the folder gives new files an ACL
    bool hardLink;        // written in place
  };
  const Case cases[] = {
      {"replaced", true, false, false},
      {"replaced, the folder giving others", true, true, false},
      {"replaced, none to keep", false, true, false},
      {"in place", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::removexattr(dir_.c_str(), "system.posix_acl_default");
    for (const auto& name : Listing()) fs::remove(PathOf(name));
    const std::string path = PathOf("spectrum.csv");
    Write(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (c.withAttributes) {
      ASSERT_EQ(::setxattr(path.c_str(), "user.kalvaro", "kept", 4, 0), 0);
      ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    }
    if (c.hardLink) {
      ASSERT_EQ(::link(path.c_str(), PathOf("other-name").c_str()), 0);
    }
    if (c.folderDefault) {
      const std::string others = test::AclGranting(Nobody - 1);
      ASSERT_EQ(::setxattr(dir_.c_str(), "system.posix_acl_default", others.data(), others.size(),
                           0),
                0);
    }
    const struct stat before = Stat(path);
    const std::optional<std::string> aclBefore = Attribute(path, "system.posix_acl_access");
    EXPECT_EQ(aclBefore.has_value(), c.withAttributes);
    const SaveOutcome saved = SaveFile(path, "new", 3);
    EXPECT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(Read(path), "new");
    const struct stat after = Stat(path);
    EXPECT_EQ(after.st_ino == before.st_ino, c.hardLink);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Attribute(path, "user.kalvaro"),
              c.withAttributes ? std::optional<std::string>("kept") : std::nullopt);
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), aclBefore);
  }
  ::removexattr(dir_.c_str(), "system.posix_acl_default");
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
