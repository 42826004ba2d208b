// Reading an input within its limit: a huge or endless input costs at most the
// limit and one byte of reading, and whatever is not a regular file is refused
// at once, a named pipe with no writer included.
#include "files/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <utility>
#include <string>

#include "temp_folder_test.h"

namespace kalvaro {
namespace {

// The bytes this thread has read so far, as the kernel counts them, and how
// many reading that took (the count does not hold its own reading yet).
std::pair<long long, long long> BytesRead() {
  std::ifstream io("/proc/thread-self/io");
  const std::string text((std::istreambuf_iterator<char>(io)), {});
  const std::size_t at = text.find("rchar: ");
  if (at == std::string::npos) return {-1, 0};
  return {std::stoll(text.substr(at + 7)), static_cast<long long>(text.size())};
}

class BoundedReadTest : public TempFolderTest {};

TEST_F(BoundedReadTest, TakesWhatFitsAndRefusesTheRestWithTheReason) {
  std::ofstream(PathOf("small.ini")) << "[View]\nUnit=dBV\n";
  std::ofstream(PathOf("exact.ini")) << std::string(64, 'x');
  std::ofstream(PathOf("huge.ini")) << "[View]\n";
  std::filesystem::resize_file(PathOf("huge.ini"), 1ull << 30);  // sparse: 1 GB
  ASSERT_EQ(::mkfifo(PathOf("pipe.ini").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(PathOf("folder.ini").c_str(), 0755), 0);
  struct Case {
    std::string path;
    ReadStatus status;
    std::string reason;  // or the bytes read
  };
  const std::string tooLarge = "larger than 64 bytes, the most this file may hold";
  const Case cases[] = {
      {PathOf("small.ini"), ReadStatus::Read, "[View]\nUnit=dBV\n"},
      {PathOf("exact.ini"), ReadStatus::Read, std::string(64, 'x')},
      {PathOf("missing.ini"), ReadStatus::Missing, ""},
      {PathOf("huge.ini"), ReadStatus::Failed, tooLarge},
      // A file whose size says nothing of its length: read up to the limit.
      {"/proc/self/maps", ReadStatus::Failed, tooLarge},
      {"/dev/zero", ReadStatus::Failed, "a device, not a file"},
      {PathOf("pipe.ini"), ReadStatus::Failed, "a named pipe, not a file"},
      {PathOf("folder.ini"), ReadStatus::Failed, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto reading = std::async(std::launch::async, [&] {
      const auto [before, counting] = BytesRead();
      BoundedRead read = ReadBounded(c.path, 64);
      return std::make_pair(read, BytesRead().first - before - counting);
    });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
    const auto [read, bytesRead] = reading.get();
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.status == ReadStatus::Read ? read.bytes : read.reason, c.reason);
    EXPECT_LE(bytesRead, 64 + 1);
  }
}

}  // namespace
}  // namespace kalvaro
