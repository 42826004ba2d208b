// One run of kalvaro-capture on an open port: the exchanges back to back,
// each record written and measured before the next exchange begins.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "capture_options.h"
#include "capture_limits.h"
#include "scope/serial_link.h"

namespace kalvaro {

inline constexpr int ExitPassed = 0;
inline constexpr int ExitLimitFailed = 1;
inline constexpr int ExitFault = 2;

struct CaptureOutput {
  std::FILE* Rows = stdout;  // the measurement table
  std::FILE* Err = stderr;   // faults, failing rules, progress
  bool Progress = false;     // a progress line on Err
};

// The name of a record's waveform file, without folder: the sequence number
// (from 1) and the local time it came in, "000001-20261216-131502-123.hmg";
// channel 2's ends in "_ch2.hmg".
std::string RecordFileName(long long sequence, int channel,
                           std::chrono::system_clock::time_point time);

// Makes the output folder `dir` (and the folders above it) where it is not
// there and tries that it takes a file, without leaving one; "" when it
// does, or the reason, and then the folders it made are gone again.
std::string MakeOutputFolder(const std::string& dir);

// Why a new output file (--report, --waterfall) could not be made at `path`:
// it is there already (never replaced), or its folder takes no file; "" when
// it can be made. Tried without leaving a file behind.
std::string NewFileProblem(const std::string& path);

// The first of the new output files the options name (--report, then
// --waterfall) that could not be made, as NewFileProblem says why; "" when
// each can be. A file in the --out folder that is not there yet is left to
// MakeOutputFolder's try of that folder.
std::string OutputFilesProblem(const CaptureOptions& options);

// Runs the exchanges on `port` (open, with the line `device` names, at `baud`
// bits per second, both named in the messages of a silent oscilloscope) until the
// count or duration is reached, a fault ends the run, or `stop` is set (the
// exchange in hand is finished first). Returns ExitPassed, ExitLimitFailed or
// ExitFault; a fault has been reported on Err as one line. The rows printed
// are complete, and so is every file written.
int RunCapture(const CaptureOptions& options, const std::vector<LimitRule>& rules, SerialLink& port,
               const std::string& device, long baud, const CaptureOutput& out,
               const std::atomic<int>& stop);

}  // namespace kalvaro
