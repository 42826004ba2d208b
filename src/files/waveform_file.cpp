/*
 * Converts between a timebase code with one channel's samples and a flat byte array, and moves
 * that array to and from disk. Saving encodes first and hands the finished bytes to SaveFile,
 * while loading reads into a local buffer and passes what arrived to the decoder, which alone
 * judges the length. The SampleRecord overloads wrap the plain ones and fill in the remaining
 * fields only after success. Failures come back as a FileResult with a message that quotes the
 * file's name, and the caller's outputs stay untouched.
 */
#include "files/waveform_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/save_file.h"

namespace kalvaro {
namespace {

std::string Quoted(std::string_view path) {
  return "\"" + std::string(path) + "\"";
}

// Takes the error number by value, so the caller's errno is captured before the string building
// here can change it.
FileResult Failure(FileStatus status, std::string_view what, std::string_view path, int err) {
  return {status, std::string(what) + " " + Quoted(path) + ": " + std::strerror(err)};
}

// Reads until `size` bytes or the end of the file; -1 on a read error.
ssize_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size) {
  // One read may deliver less than asked, so the loop goes on from `got`: 1000 bytes and then 1049
  // fill a 2049-byte buffer. A signal that interrupts a read only repeats it.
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

}  // namespace

WaveformBytes EncodeWaveform(std::uint8_t timebaseCode, const SampleBlock& samples) {
  WaveformBytes bytes{};
  bytes[0] = timebaseCode;
  // Sample i lands in byte i + 1, so sample 2047 fills the last byte, 2048.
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
  const SaveOutcome saved = SaveFile(path, bytes.data(), bytes.size());
  if (!saved.ok)
    return {FileStatus::Failed, "Could not save " + Quoted(path) + ": " + saved.reason};
  return {};
}

FileResult LoadWaveformFile(const std::string& path, std::uint8_t& timebaseCode,
                            SampleBlock& samples) {
  // Non-blocking, so a named pipe or a device cannot hold the window; only a
  // regular file is a waveform file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure(FileStatus::CannotOpen, "Could not open", path, errno);
  // Zeroed so that a failed fstat leaves a mode that is no folder, and the test below falls
  // through to the general message.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    if (folder) return Failure(FileStatus::CannotOpen, "Could not open", path, EISDIR);
    return {FileStatus::CannotOpen, "Could not open " + Quoted(path) + ": not a regular file"};
  }
  WaveformBytes bytes{};
  // A file of 100 bytes gives 100 here, not an error; DecodeWaveform then refuses it and reports
  // that length.
  const ssize_t got = ReadUpTo(fd, bytes.data(), bytes.size());
  // Kept before close, which may overwrite errno.
  const int readErr = errno;
  if (got < 0) {
    ::close(fd);
    return Failure(FileStatus::Failed, "Could not read", path, readErr);
  }
  if (::close(fd) != 0) return Failure(FileStatus::Failed, "Could not read", path, errno);
  return DecodeWaveform(std::span(bytes.data(), static_cast<std::size_t>(got)), path, timebaseCode,
                        samples);
}

namespace {

// A file's record once its samples are in: channel 1 alone, the file's code,
// the file as its source.
void FileRecord(std::string_view fileName, std::uint8_t code, SampleRecord& record) {
  record.Has1 = true;
  record.Has2 = false;
  record.TimebaseCode = code;
  record.Source.From = RecordSource::Kind::File;
  record.Source.Name.assign(fileName);
  record.Source.At = std::chrono::system_clock::now();
}

}  // namespace

// Both read into the record's channel 1 directly: the readers change it only
// when the whole record is there.
FileResult DecodeWaveform(std::span<const std::uint8_t> bytes, std::string_view fileName,
                          SampleRecord& record) {
  std::uint8_t code = 0;
  // Samples1 is written only once the length check has passed, and the code goes to a local first,
  // so a failure leaves the record whole.
  FileResult result = DecodeWaveform(bytes, fileName, code, record.Samples1);
  if (result.ok()) FileRecord(fileName, code, record);
  return result;
}

FileResult LoadWaveformFile(const std::string& path, SampleRecord& record) {
  std::uint8_t code = 0;
  FileResult result = LoadWaveformFile(path, code, record.Samples1);
  if (result.ok()) FileRecord(path, code, record);
  return result;
}

}  // namespace kalvaro
