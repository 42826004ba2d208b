/*
 * Saves and loads waveform records as real files in a test folder, then checks the bytes, the
 * reported status and the names left in the folder. A record is 2049 bytes: one code byte, then
 * the first 2048 entries of a SampleBlock. The format tests set the save and the load against each
 * other and against plain streams. The later tests make a save fail through access rights, a full
 * disk or a file size limit, and compare the old file with the bytes it held before.
 */
#include "files/waveform_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "as_nobody.h"
#include "small_disk.h"
#include "temp_folder_test.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class WaveformFileTest : public TempFolderTest {
 protected:
  // A file that cannot be opened reads as empty, the same as a file of no bytes, so the callers
  // compare size or content before they trust an index.
  static Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Truncates a file that exists instead of replacing it, so its owner and rights stay. Nothing is
  // reported if the write fails.
  static void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Values wrap at 256: Ramp(3) runs 3, 10, 17 and reaches 6 at index 37 (3 + 259 = 262).
  // Neighbours differ by 7, so samples shifted by one byte would not compare equal.
  static SampleBlock Ramp(std::uint8_t start) {
    SampleBlock s{};
    for (std::size_t i = 0; i < SampleCount; ++i) s[i] = static_cast<std::uint8_t>(start + i * 7);
    return s;
  }
  // The i / 256 term keeps 256-byte stretches from repeating: with seed 9, byte 0 is 9 and byte
  // 256 is 10, where i * 13 alone would give 9 again.
  static Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
      b[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 256);
    return b;
  }
};

TEST_F(WaveformFileTest, SaveWritesCodeThenSamplesAndLoadRestoresThem) {
  const SampleBlock samples = Ramp(3);
  const std::string path = PathOf("a.hmg");
  ASSERT_TRUE(SaveWaveformFile(path, 0x2D, samples).ok());

  const Bytes file = ReadAll(path);
  ASSERT_EQ(file.size(), 2049u);
  EXPECT_EQ(file[0], 0x2D);
  // The file's end sets the length compared, because a SampleBlock has more entries than the 2048
  // that are stored.
  EXPECT_TRUE(std::equal(file.begin() + 1, file.end(), samples.begin()));

  std::uint8_t code = 0;
  SampleBlock loaded{};
  loaded[2048] = 0x55;  // entries past 2047 are not part of the file
  ASSERT_TRUE(LoadWaveformFile(path, code, loaded).ok());
  EXPECT_EQ(code, 0x2D);
  EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 2048, loaded.begin()));
  EXPECT_EQ(loaded[2048], 0x55);
  // A temporary file left over from the save would show up here as a second name.
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.hmg"});
}

// Starts from bytes that the save did not make, so an error shared by both directions cannot
// cancel out unseen. The name without an extension must be used as given.
TEST_F(WaveformFileTest, LoadThenSaveIsByteForByte) {
  const Bytes original = Pattern(2049, 9);
  WriteAll(PathOf("in.hmg"), original);
  std::uint8_t code = 0;
  SampleBlock samples{};
  ASSERT_TRUE(LoadWaveformFile(PathOf("in.hmg"), code, samples).ok());
  ASSERT_TRUE(SaveWaveformFile(PathOf("out"), code, samples).ok());
  EXPECT_EQ(ReadAll(PathOf("out")), original);
}

TEST_F(WaveformFileTest, SaveOfTheStartStateIsAllZero) {
  ASSERT_TRUE(SaveWaveformFile(PathOf("zero.hmg"), 0, SampleBlock{}).ok());
  EXPECT_EQ(ReadAll(PathOf("zero.hmg")), Bytes(2049, 0));
}

TEST_F(WaveformFileTest, LoadTakesTheFirst2049BytesAndRejectsShorterFiles) {
  struct Case {
    const char* name;
    std::size_t size;
    bool accepted;
  };
  const Case cases[] = {{"empty", 0, false},        {"one byte", 1, false},
                        {"one short", 2048, false}, {"exact", 2049, true},
                        {"one long", 2050, true},   {"much longer", 10000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(std::string(c.name) + ".hmg");
    const Bytes content = Pattern(c.size, 200);
    WriteAll(path, content);

    // These values differ from what the file would give: its code byte is 200, not 0xEE, and its
    // first sample 213, not 77. A load that stored anything before it found the file too short
    // would be caught.
    std::uint8_t code = 0xEE;
    const SampleBlock before = Ramp(77);
    SampleBlock samples = before;
    const FileResult r = LoadWaveformFile(path, code, samples);
    if (c.accepted) {
      ASSERT_TRUE(r.ok()) << r.message;
      EXPECT_EQ(code, content[0]);
      EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 2048, content.begin() + 1));
    } else {
      EXPECT_EQ(r.status, FileStatus::Failed);
      EXPECT_EQ(code, 0xEE);
      EXPECT_EQ(samples, before);
      EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
      // The leading space makes the number match whole: without it, "0 bytes" would also be found
      // in "2050 bytes".
      EXPECT_NE(r.message.find(" " + std::to_string(c.size) + " bytes"), std::string::npos)
          << r.message;
    }
  }
}

TEST_F(WaveformFileTest, LoadOfWhatCannotBeOpenedChangesNothing) {
  fs::create_directory(PathOf("folder.hmg"));
  // A named pipe with no writer would block an ordinary open for ever.
  ASSERT_EQ(::mkfifo(PathOf("pipe.hmg").c_str(), 0600), 0);
  // Linux lets a folder be opened for reading and fails at the read, so the load must recognise
  // one to answer CannotOpen and not Failed.
  for (const std::string& path :
       {PathOf("missing.hmg"), PathOf("folder.hmg"), PathOf("pipe.hmg")}) {
    SCOPED_TRACE(path);
    std::uint8_t code = 4;
    SampleBlock samples = Ramp(1);
    const FileResult r = LoadWaveformFile(path, code, samples);
    EXPECT_EQ(r.status, FileStatus::CannotOpen);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_EQ(code, 4);
    EXPECT_EQ(samples, Ramp(1));
  }
}

TEST_F(WaveformFileTest, SaveReplacesAnExistingFileAndKeepsItsAccessRights) {
  const std::string path = PathOf("old.hmg");
  // Longer than a record, so old bytes left after the first 2049 would show.
  WriteAll(path, Bytes(5000, 0xAB));
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(SaveWaveformFile(path, 1, Ramp(0)).ok());
  const WaveformBytes expected = EncodeWaveform(1, Ramp(0));
  EXPECT_EQ(ReadAll(path), Bytes(expected.begin(), expected.end()));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the rights with the set-user, set-group and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(), std::vector<std::string>{"old.hmg"});
}

TEST_F(WaveformFileTest, SaveThroughALinkReplacesTheFileItNames) {
  const std::string real = PathOf("real.hmg");
  WriteAll(real, Bytes(10, 1));
  fs::create_symlink(real, PathOf("link.hmg"));
  ASSERT_TRUE(SaveWaveformFile(PathOf("link.hmg"), 2, Ramp(5)).ok());
  // A rename onto the link's own name would have turned it into a regular file and left the 10 old
  // bytes in the file it names.
  EXPECT_TRUE(fs::is_symlink(PathOf("link.hmg")));
  EXPECT_EQ(ReadAll(real).size(), 2049u);
}

TEST_F(WaveformFileTest, SaveOntoAFolderFailsAndLeavesNothingBehind) {
  fs::create_directory(PathOf("chosen.hmg"));
  const FileResult r = SaveWaveformFile(PathOf("chosen.hmg"), 0, SampleBlock{});
  EXPECT_EQ(r.status, FileStatus::Failed);
  EXPECT_NE(r.message.find(PathOf("chosen.hmg")), std::string::npos) << r.message;
  EXPECT_TRUE(fs::is_directory(PathOf("chosen.hmg")));
  EXPECT_EQ(Listing(), std::vector<std::string>{"chosen.hmg"});
}

// Refused by access rights: a new file in a folder the user may not write in,
// and a file the user protected against writing, which must not be replaced
// behind its back through the temporary file either. The save runs as an
// ordinary user (nobody), also where the tests run as root.
TEST_F(WaveformFileTest, RefusedWriteLeavesTheExistingFileIntact) {
  const Bytes original = Pattern(2049, 42);
  struct Case {
    const char* name;
    fs::perms folder;
    fs::perms file;
    const char* saveAs;
  };
  // In the second case the folder is writable, so a rename over the file would be allowed; the
  // refusal has to come from the file's own rights.
  const Case cases[] = {
      {"new file in a read-only folder", fs::perms(0555), fs::perms(0644), "new.hmg"},
      {"write-protected file", fs::perms(0755), fs::perms(0444), "keep.hmg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("keep.hmg");
    const std::string target = PathOf(c.saveAs);
    // The round before may have left the folder at 0555, so it is opened up before the file is
    // removed and made anew.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove(path);
    WriteAll(path, original);
    // The folder and the file are the user's (nobody's), who saves.
    ASSERT_EQ(::chown(dir_.c_str(), test::NobodyUid, test::NogroupGid), 0);
    ASSERT_EQ(::chown(path.c_str(), test::NobodyUid, test::NogroupGid), 0);
    fs::permissions(path, c.file);
    fs::permissions(dir_, c.folder);
    // Status and message come back as one string, so a save that wrongly succeeds shows as "saved:
    // " in the comparison below.
    const std::optional<std::string> said = test::AsNobody([&] {
      const FileResult r = SaveWaveformFile(target, 3, Ramp(9));
      return std::string(r.status == FileStatus::Failed ? "failed: " : "saved: ") + r.message;
    });
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "failed: Could not save \"" + target + "\": Permission denied");
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(fs::status(path).permissions(), c.file);
    EXPECT_EQ(Listing(), std::vector<std::string>{"keep.hmg"});
  }
}

// A real full disk, a tmpfs of 8 KiB, where the test may mount one.
TEST_F(WaveformFileTest, FullDiskLeavesTheExistingFileIntact) {
  const std::string disk = PathOf("disk");
  fs::create_directory(disk);
  // With 4 KiB pages this disk holds two: the 2049 bytes of keep.hmg take one whole page and the
  // filler takes the other, which leaves none for a new record.
  test::SmallDisk small(disk, 8192);
  if (!small.mounted()) KALVARO_CANNOT_SET_UP("no tmpfs (" << small.why() << "); see the next test");
  const std::string keep = disk + "/keep.hmg";
  const Bytes original = Pattern(2049, 17);
  WriteAll(keep, original);
  WriteAll(disk + "/filler", Bytes(4096, 1));  // the rest of the disk
  for (const std::string& path : {keep, disk + "/new.hmg"}) {
    SCOPED_TRACE(path);
    const FileResult r = SaveWaveformFile(path, 3, Ramp(9));
    EXPECT_EQ(r.status, FileStatus::Failed);
    EXPECT_EQ(r.message, "Could not save \"" + path + "\": No space left on device");
    EXPECT_EQ(ReadAll(keep), original);
    EXPECT_FALSE(fs::exists(disk + "/new.hmg"));
    // The two entries are keep.hmg and filler; a temporary file left behind would be a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), {}), 2);
  }
}

// A full disk, made with a file size limit in a child process, wherever a
// tmpfs cannot be mounted: the write of the record fails part-way, and neither
// an existing file nor a new name may be left half-written.
TEST_F(WaveformFileTest, FileSizeLimitLeavesTheExistingFileIntact) {
  const Bytes original = Pattern(2049, 17);
  WriteAll(PathOf("keep.hmg"), original);
  for (const std::string& path : {PathOf("keep.hmg"), PathOf("new.hmg")}) {
    SCOPED_TRACE(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in the child so that the test process can go on writing. The child reports
    // through its exit code, 0 if the save failed and named the path, and leaves by _exit so that
    // it does not run the parent's test clean-up.
    if (child == 0) {
      // By default this signal ends the process; ignored, it lets the write past the limit return
      // an error that the save can report.
      std::signal(SIGXFSZ, SIG_IGN);
      // Below the 2049 bytes of a record, so up to 1000 bytes can reach the disk before the write
      // fails.
      const rlimit limit{1000, 1000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const FileResult r = SaveWaveformFile(path, 3, Ramp(9));
      ::_exit(r.status == FileStatus::Failed && r.message.find(path) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the failure";
    EXPECT_EQ(ReadAll(PathOf("keep.hmg")), original);
    EXPECT_EQ(Listing(), std::vector<std::string>{"keep.hmg"});
  }
}

}  // namespace
}  // namespace kalvaro
