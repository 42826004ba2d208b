#include "files/waveform_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/write_all.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;

std::string Quoted(std::string_view path) {
  return "\"" + std::string(path) + "\"";
}

FileResult Failure(FileStatus status, std::string_view what, std::string_view path, int err) {
  return {status, std::string(what) + " " + Quoted(path) + ": " + std::strerror(err)};
}

// Reads until `size` bytes or the end of the file; -1 on a read error.
ssize_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// A symbolic link is followed so that the file it names is replaced, not the link.
fs::path SaveTarget(const std::string& path) {
  fs::path target(path);
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  return target;
}

// Creates a fresh temporary file in `dir`; its name starts with a dot so a
// file dialog does not offer it.
int CreateTemporary(const fs::path& dir, const std::string& name, fs::path& tmp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = dir / ("." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) +
                 ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

WaveformBytes EncodeWaveform(std::uint8_t timebaseCode, const SampleBlock& samples) {
  WaveformBytes bytes{};
  bytes[0] = timebaseCode;
  std::copy_n(samples.begin(), SampleCount, bytes.begin() + 1);
  return bytes;
}

FileResult DecodeWaveform(std::span<const std::uint8_t> bytes, std::string_view fileName,
                          std::uint8_t& timebaseCode, SampleBlock& samples) {
  if (bytes.size() < WaveformFileSize) {
    return {FileStatus::Failed, Quoted(fileName) + " is too short for a waveform file: it holds " +
                                    std::to_string(bytes.size()) +
                                    " bytes, a waveform file holds " +
                                    std::to_string(WaveformFileSize) + "."};
  }
  timebaseCode = bytes[0];
  std::copy_n(bytes.begin() + 1, SampleCount, samples.begin());
  return {};
}

FileResult SaveWaveformFile(const std::string& path, std::uint8_t timebaseCode,
                            const SampleBlock& samples) {
  const WaveformBytes bytes = EncodeWaveform(timebaseCode, samples);
  const fs::path target = SaveTarget(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A file the user protected against writing is refused, as writing it in
  // place would be: the rename below would replace it all the same. The probe
  // opens it without truncating, so nothing changes.
  if (replacing) {
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return Failure(FileStatus::Failed, "Could not save", path, errno);
    ::close(probe);
  }

  fs::path tmp;
  const int fd = CreateTemporary(dir, target.filename().string(), tmp);
  if (fd < 0) return Failure(FileStatus::Failed, "Could not save", path, errno);

  int err = 0;
  // The replacement keeps the access rights of the file it replaces.
  if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (err == 0 && !WriteAll(fd, bytes.data(), bytes.size())) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return Failure(FileStatus::Failed, "Could not save", path, err);
  }
  // Makes the new name durable; the data is complete either way.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

FileResult LoadWaveformFile(const std::string& path, std::uint8_t& timebaseCode,
                            SampleBlock& samples) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(FileStatus::CannotOpen, "Could not open", path, errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Failure(FileStatus::CannotOpen, "Could not open", path, EISDIR);
  }
  WaveformBytes bytes{};
  const ssize_t got = ReadUpTo(fd, bytes.data(), bytes.size());
  const int readErr = errno;
  if (got < 0) {
    ::close(fd);
    return Failure(FileStatus::Failed, "Could not read", path, readErr);
  }
  if (::close(fd) != 0) return Failure(FileStatus::Failed, "Could not read", path, errno);
  return DecodeWaveform(std::span(bytes.data(), static_cast<std::size_t>(got)), path, timebaseCode,
                        samples);
}

}  // namespace kalvaro
