// The waveform file: channel 1's 2048 samples behind the timebase code, 2049
// bytes with no header, so a stored waveform can be analysed without the scope.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kalvaro/record.h"
#include "kalvaro/types.h"

namespace kalvaro {

inline constexpr std::size_t WaveformFileSize = 1 + SampleCount;
using WaveformBytes = std::array<std::uint8_t, WaveformFileSize>;

enum class FileStatus {
  Ok,
  CannotOpen,  // the file could not be opened for reading (missing, refused, a folder)
  Failed,      // any other failure; nothing was changed
};

struct FileResult {
  FileStatus status = FileStatus::Ok;
  std::string message;  // for the user; names the file; empty when ok
  bool ok() const { return status == FileStatus::Ok; }
};

// The file's bytes: the timebase code, then samples 0..2047.
WaveformBytes EncodeWaveform(std::uint8_t timebaseCode, const SampleBlock& samples);

// Takes the first 2049 bytes as timebase code and samples 0..2047 (later bytes
// are ignored). Fewer bytes change nothing; the message names `fileName` and
// the length found.
FileResult DecodeWaveform(std::span<const std::uint8_t> bytes, std::string_view fileName,
                          std::uint8_t& timebaseCode, SampleBlock& samples);

// Writes the file under exactly `path`, replacing an existing one without a
// question, as SaveFile does (files/save_file.h): a folder, a pipe or a device
// under that name is refused.
FileResult SaveWaveformFile(const std::string& path, std::uint8_t timebaseCode,
                            const SampleBlock& samples);

// Reads the whole record before anything is changed.
FileResult LoadWaveformFile(const std::string& path, std::uint8_t& timebaseCode,
                            SampleBlock& samples);

// The same as one record: channel 1 present (channel 2 not present, its
// samples left as they are: zeros in a new record), the file's timebase code,
// and the file (`fileName`, `path`) as its source, read now. On failure the
// record is left as it was.
FileResult DecodeWaveform(std::span<const std::uint8_t> bytes, std::string_view fileName,
                          SampleRecord& record);
FileResult LoadWaveformFile(const std::string& path, SampleRecord& record);

}  // namespace kalvaro
