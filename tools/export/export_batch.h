// A batch of waveform files through the "Load" road into PNG and CSV
// outputs, on a few worker threads, with messages in input order.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "export_options.h"
#include "files/save_file.h"

namespace kalvaro {

// One file of the batch, or an argument that could not become one.
struct BatchItem {
  std::string Input;
  std::string Error;  // set: the item fails with this message, nothing is read
  std::string PngPath;
  std::string CsvPath;
  // False when the output's folder was listed before the batch and the name
  // was not there, so that no look-up is spent on it.
  bool PngMayExist = true;
  bool CsvMayExist = true;
};

// The files the arguments name, in order: a folder gives its *.hmg entries
// (any letter case, not subfolders) sorted by name; anything else is taken as
// a file. The same file named twice is kept once. A folder that cannot be
// listed or holds no *.hmg file becomes an item with an error.
std::vector<BatchItem> ExpandInputs(const std::vector<std::string>& inputs);

// Output paths for each item from its name (FOO.hmg -> FOO.png, FOO.csv),
// into outDir or beside the input. An output that another item would also
// write, or that is an input itself, makes the later item fail. Without
// --force each output folder is listed once, for the outputs already there.
void PlanOutputs(std::vector<BatchItem>& items, const ExportOptions& options);

struct BatchSummary {
  int Files = 0;
  int Failed = 0;
  int Done = 0;  // files finished, failed or not
  bool Interrupted = false;
};

// Runs the batch. Messages go to `err`, one line each, in input order, and with
// --measure the measurement CSV (header, then each file's rows) to `rows`; with
// `progress` a progress line is kept on `err` once the batch takes longer
// than a moment. Stops taking new files once `stop` is non-zero. Needs a
// QGuiApplication when PNG output is asked for.
// The outputs are written to temporary files as the files are done, and made
// durable and named together at the end (SaveBatch, through `calls`, the
// system's unless given): one flush for the whole batch, not one a file.
BatchSummary RunBatch(const ExportOptions& options, std::vector<BatchItem> items, std::FILE* err,
                      bool progress, const std::atomic<int>& stop, std::FILE* rows = stdout,
                      DurableCalls* calls = nullptr);

// The exit status of a finished batch: 0 all done, 1 some file failed.
int ExitStatus(const BatchSummary& summary);

}  // namespace kalvaro
