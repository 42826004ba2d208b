// Any bytes, of any length, as a waveform file: the loader must never crash,
// must take a file of 2049 bytes or more as it stands (the first 2049 bytes),
// and must leave the timebase code and the samples untouched otherwise.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "files/waveform_file.h"

namespace {

using namespace kalvaro;

constexpr std::uint8_t kOldCode = 0x5A;

SampleBlock OldSamples() {
  SampleBlock s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return s;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The loader's result against the input: all taken, or nothing changed.
void CheckLoaded(std::span<const std::uint8_t> input, const FileResult& result, std::uint8_t code,
                 const SampleBlock& samples) {
  const SampleBlock old = OldSamples();
  if (input.size() >= WaveformFileSize) {
    Check(result.ok());
    Check(code == input[0]);
    Check(std::equal(samples.begin(), samples.begin() + SampleCount, input.begin() + 1));
    Check(samples[SampleCount] == old[SampleCount] &&
          samples[SampleCount + 1] == old[SampleCount + 1]);
    // Load followed by save gives the file's first 2049 bytes back.
    const WaveformBytes again = EncodeWaveform(code, samples);
    Check(std::equal(again.begin(), again.end(), input.begin()));
  } else {
    Check(result.status == FileStatus::Failed && !result.message.empty());
    Check(code == kOldCode && samples == old);
  }
}

// The file itself, in memory, read through its path as a chosen file would be.
std::string MemoryFile(std::span<const std::uint8_t> input, int& fd) {
  fd = ::memfd_create("waveform", MFD_CLOEXEC);
  Check(fd >= 0);
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    Check(n > 0);
    done += static_cast<std::size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);

  std::uint8_t code = kOldCode;
  SampleBlock samples = OldSamples();
  CheckLoaded(input, DecodeWaveform(input, "fuzz.hmg", code, samples), code, samples);

  int fd = -1;
  const std::string path = MemoryFile(input, fd);
  code = kOldCode;
  samples = OldSamples();
  CheckLoaded(input, LoadWaveformFile(path, code, samples), code, samples);
  ::close(fd);
  return 0;
}
