// Every promise of a save on every route, with room and on a full disk: the
// old file whole, or the new one whole; its links, owner, rights, access
// control list and extended attributes as they were. The set-up is root's;
// the save runs as an ordinary user (nobody), as a user would meet it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "acl_granting.h"
#include "as_nobody.h"
#include "files/output_file.h"
#include "files/save_file.h"
#include "small_disk.h"
#include "temp_folder_test.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;
using test::NobodyUid;
using test::NogroupGid;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[512];
  const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// What a user can tell of a folder entry.
struct Entry {
  mode_t mode = 0;  // type and rights
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  std::string content;  // or where a symbolic link points
  std::optional<std::string> userAttribute;
  std::optional<std::string> acl;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{mode " << std::oct << e.mode << std::dec << ", uid " << e.uid << ", gid "
             << e.gid << ", links " << e.links << ", " << e.content.size() << " bytes \""
             << e.content.substr(0, 12) << "\", user attr "
             << e.userAttribute.value_or("(none)") << ", acl " << (e.acl ? "yes" : "no") << "}";
}

using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const fs::path& dir) {
  Snapshot shot;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (name == "filler") continue;
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    Entry entry{st.st_mode, st.st_uid, st.st_gid, st.st_nlink, st.st_ino, {}, {}, {}};
    if (S_ISLNK(st.st_mode)) {
      entry.content = fs::read_symlink(e.path()).string();
    } else {
      entry.content = Read(e.path());
      entry.userAttribute = Attribute(e.path(), "user.kalvaro");
      entry.acl = Attribute(e.path(), "system.posix_acl_access");
    }
    shot[name] = entry;
  }
  return shot;
}

enum class Row { NewFile, HardLink, OtherOwner, DanglingLink, AclAndAttribute, ReadOnlyFolder };
enum class Route { SaveFile, ForcedOutput };

const char* Name(Row row) {
  switch (row) {
    case Row::NewFile: return "new file";
    case Row::HardLink: return "hard link";
    case Row::OtherOwner: return "another owner";
    case Row::DanglingLink: return "dangling symbolic link";
    case Row::AclAndAttribute: return "access control list and user attribute";
    case Row::ReadOnlyFolder: return "read-only folder";
  }
  return "?";
}

class SavePromisesTest : public TempFolderTest {
 protected:
  // Lays out the row's files in `folder` as root; false with `why` where
  // this system cannot.
  static bool SetUpRow(Row row, const fs::path& folder, const std::string& old, std::string& why) {
    const auto fail = [&](const char* what) {
      why = std::string(what) + ": " + std::strerror(errno);
      return false;
    };
    const std::string out = (folder / "out.csv").string();
    if (::chown(folder.c_str(), NobodyUid, NogroupGid) != 0) return fail("chown folder");
    if (::chmod(folder.c_str(), 0755) != 0) return fail("chmod folder");
    if (row == Row::DanglingLink) {
      if (::symlink("target.csv", out.c_str()) != 0) return fail("symlink");
      return ::lchown(out.c_str(), NobodyUid, NogroupGid) == 0 || fail("lchown link");
    }
    if (row == Row::NewFile) return true;
    if (!Write(out, old)) return fail("write old file");
    const uid_t owner = row == Row::OtherOwner ? 0 : NobodyUid;
    const gid_t group = row == Row::OtherOwner ? 0 : NogroupGid;
    if (::chown(out.c_str(), owner, group) != 0) return fail("chown file");
    if (::chmod(out.c_str(), row == Row::OtherOwner ? 0666 : 0640) != 0) return fail("chmod file");
    if (row == Row::HardLink && ::link(out.c_str(), (folder / "other.csv").c_str()) != 0)
      return fail("link");
    if (row == Row::AclAndAttribute) {
      const std::string acl = test::AclGranting(1);
      if (::setxattr(out.c_str(), "user.kalvaro", "kept", 4, 0) != 0) return fail("user attribute");
      if (::setxattr(out.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        return fail("access control list");
    }
    if (row == Row::ReadOnlyFolder && ::chmod(folder.c_str(), 0555) != 0)
      return fail("chmod folder");
    return true;
  }

  // Fills the file system of `folder` to the last byte, as root.
  static bool Fill(const fs::path& folder, std::string& why) {
    const int fd =
        ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      why = std::string("filler: ") + std::strerror(errno);
      return false;
    }
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    if (!full) why = std::string("filling: ") + std::strerror(errno);
    return full;
  }
};

// The table: every row on both routes (the save of the window's files and an
// output replaced with --force), with room and on a full disk.
TEST_F(SavePromisesTest, OldFileWholeOrNewFileWholeWithItsLinksAndAttributes) {
  const std::string old(1000, 'o');
  std::string fresh;
  for (int i = 0; i < 2500; ++i) fresh += "new " + std::to_string(i % 10) + "\n";  // 15 000 bytes
  const Row rows[] = {Row::NewFile,      Row::HardLink,        Row::OtherOwner,
                      Row::DanglingLink, Row::AclAndAttribute, Row::ReadOnlyFolder};
  fs::permissions(dir_, fs::perms(0755));  // for nobody to reach the folder
  for (const bool full : {false, true}) {
    for (const Route route : {Route::SaveFile, Route::ForcedOutput}) {
      for (const Row row : rows) {
        SCOPED_TRACE(std::string(Name(row)) + (full ? ", full disk" : ", with room") +
                     (route == Route::SaveFile ? ", SaveFile" : ", output replaced"));
        const fs::path folder = dir_ / "disk";
        fs::create_directory(folder);
        std::unique_ptr<test::SmallDisk> disk;
        if (full) {
          disk = std::make_unique<test::SmallDisk>(folder.string(), 64 * 1024);
          if (!disk->mounted()) KALVARO_CANNOT_SET_UP("a 64 KiB tmpfs: " << disk->why());
        }
        std::string why;
        if (!SetUpRow(row, folder, old, why) || (full && !Fill(folder, why)))
          KALVARO_CANNOT_SET_UP(why);
        const Snapshot before = Take(folder);
        const std::string out = (folder / "out.csv").string();

        const std::optional<std::string> said = test::AsNobody([&] {
          if (route == Route::SaveFile) {
            const SaveOutcome saved = SaveFile(out, fresh.data(), fresh.size());
            return saved.ok ? std::string("ok") : "failed: " + saved.reason;
          }
          const WriteResult written = WriteOutputFile(out, fresh, true);
          return written.outcome == WriteOutcome::Written ? std::string("ok")
                                                          : "failed: " + written.message;
        });
        ASSERT_TRUE(said.has_value()) << "the save as nobody did not finish";
        const Snapshot after = Take(folder);

        if (full) {
          // Refused with a reason, and nothing changed.
          EXPECT_TRUE(said->starts_with("failed: ") && said->size() > 8) << *said;
          EXPECT_EQ(after, before);
        } else {
          EXPECT_EQ(*said, "ok");
          // Everything as before, but the file saved (every name of it) holds
          // the new bytes; a new file, or the file a dangling link names,
          // is there with them.
          const std::string saved = row == Row::DanglingLink ? "target.csv" : "out.csv";
          Snapshot expected = before;
          if (expected.contains(saved)) {
            const ino_t inode = expected[saved].inode;
            for (auto& [name, entry] : expected) {
              if (entry.inode == inode) entry.content = fresh;
            }
          } else {
            const auto made = after.find(saved);
            if (made == after.end()) {
              ADD_FAILURE() << saved << " not made";
            } else {
              expected[saved] = made->second;
              EXPECT_EQ(made->second.content, fresh);
              EXPECT_TRUE(S_ISREG(made->second.mode));
              EXPECT_EQ(made->second.uid, NobodyUid);
            }
          }
          // Replaced by rename the inode is new; in place it is the same.
          Snapshot seen = after;
          for (auto& [name, entry] : expected) entry.inode = 0;
          for (auto& [name, entry] : seen) entry.inode = 0;
          EXPECT_EQ(seen, expected);
        }
        if (row == Row::ReadOnlyFolder) ::chmod(folder.c_str(), 0755);
        disk.reset();
        fs::remove_all(folder);
      }
    }
  }
}

}  // namespace
}  // namespace kalvaro
