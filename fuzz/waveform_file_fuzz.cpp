// Any bytes as a waveform file: 2049 or more are taken as the record, fewer
// change nothing, and nothing beyond sample 2047 is ever touched.
#include <algorithm>
#include <cstdlib>

#include "files/waveform_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvaro;
  std::uint8_t code = 0x5A;
  SampleBlock samples;
  samples.fill(0xA5);
  const SampleBlock before = samples;
  const FileResult result = DecodeWaveform({data, size}, "fuzz.hmg", code, samples);
  if (result.ok() != (size >= WaveformFileSize)) std::abort();
  if (!result.ok()) {
    if (code != 0x5A || samples != before || result.message.empty()) std::abort();
    return 0;
  }
  const WaveformBytes again = EncodeWaveform(code, samples);
  if (!std::equal(again.begin(), again.end(), data)) std::abort();
  if (samples[2048] != 0xA5 || samples[2049] != 0xA5) std::abort();
  return 0;
}
