// A batch's outputs made durable together: every temporary file written,
// then flushed (one syncfs, or an fdatasync of each), then renamed, then each
// output folder synced once. The calls are recorded through the batch's seam;
// a batch that never flushes, or names a file before its data are on the
// disk, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdio>
#include <string>
#include <vector>

#include "export_batch.h"
#include "export_fixture.h"
#include "files/save_file.h"

namespace kalvaro::testing {
namespace {

// Does every call as the system would, and writes down which it was.
class RecordingCalls : public DurableCalls {
 public:
  int Write(int fd, const std::string& name, const void* data, std::size_t size) override {
    Note("write");
    return DurableCalls::Write(fd, name, data, size);
  }
  int SyncFile(int fd, const std::string& name) override {
    // Kept apart from "flush", so the test can demand that this per-file call never happens while
    // still counting the batched flushes.
    Note("fsync");
    return DurableCalls::SyncFile(fd, name);
  }
  int SyncData(int fd, const std::string& name) override {
    Note("flush");
    return DurableCalls::SyncData(fd, name);
  }
  int SyncFileSystem(int fd, const std::string& folder) override {
    // A refused call is logged under its own name and never reaches the disk. It therefore doesn't
    // count as a flush, and the EIO makes the batch fall back to SyncData for each file.
    Note(failSyncfs ? "syncfs-failed" : "flush");
    return failSyncfs ? EIO : DurableCalls::SyncFileSystem(fd, folder);
  }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    Note("rename");
    return DurableCalls::Rename(from, to, replace);
  }
  int Link(int fd, const std::string& to) override {
    // Logged like Rename because both give an output its final name; the test counts and orders
    // that step whichever call performs it.
    Note("rename");
    return DurableCalls::Link(fd, to);
  }
  int SyncFolder(int fd, const std::string& folder) override {
    Note("folder " + folder);
    return DurableCalls::SyncFolder(fd, folder);
  }

  // In the order the calls begin, since each override notes itself before doing the work. Read
  // without the lock, so only after RunBatch has returned.
  std::vector<std::string> calls;
  bool failSyncfs = false;

 private:
  // The lock is needed because a batch with several jobs may make calls from more than one thread.
  void Note(std::string what) {
    std::lock_guard lock(mutex_);
    calls.push_back(std::move(what));
  }
  std::mutex mutex_;
};

class ExportDurable : public ExportTest {};

TEST_F(ExportDurable, EveryOutputIsWrittenThenFlushedThenNamedThenItsFolderSynced) {
  for (int i = 0; i < 6; ++i) {
    WriteWaveform("w" + std::to_string(i) + ".hmg", "sine:1000:100", 13);
  }
  for (const bool force : {false, true}) {
    for (const bool syncfsFails : {false, true}) {
      SCOPED_TRACE(std::string(force ? "--force" : "new files") +
                   (syncfsFails ? ", syncfs failing: fdatasync of each" : ""));
      // Each of the four passes starts from an empty folder. Outputs left by the pass before would
      // be kept without --force, and the counts below would fall short of 12.
      fs::remove_all(At("out"));
      fs::create_directory(At("out"));
      ExportOptions options;
      options.Csv = true;
      options.Png = true;
      options.Force = force;
      options.Jobs = 2;
      options.OutDir = At("out").string();
      if (force) {
        // Something to replace, for half of the outputs.
        for (int i = 0; i < 3; ++i) WriteBytes(At("out/w" + std::to_string(i) + ".csv"), {'o'});
      }
      std::vector<std::string> inputs;
      for (int i = 0; i < 6; ++i) inputs.push_back(At("w" + std::to_string(i) + ".hmg").string());
      std::vector<BatchItem> items = ExpandInputs(inputs);
      PlanOutputs(items, options);
      ASSERT_EQ(items.size(), 6u);
      RecordingCalls calls;
      calls.failSyncfs = syncfsFails;
      std::FILE* err = std::tmpfile();
      const std::atomic<int> stop{0};
      const BatchSummary summary = RunBatch(options, items, err, false, stop, stdout, &calls);
      std::fclose(err);
      EXPECT_EQ(summary.Failed, 0);

      const auto& c = calls.calls;
      const auto count = [&](const std::string& what) {
        return std::count(c.begin(), c.end(), what);
      };
      EXPECT_EQ(count("write"), 12);
      EXPECT_EQ(count("rename"), 12);
      EXPECT_EQ(count("fsync"), 0) << "no file flushed on its own as it is written";
      // One syncfs covers all 12 files; when it fails, each of the 12 gets its own fdatasync.
      EXPECT_EQ(count("flush"), syncfsFails ? 12 : 1);
      const auto firstOf = [&](const std::string& what) {
        return std::find(c.begin(), c.end(), what) - c.begin();
      };
      // Yields -1 when nothing matches, while firstOf yields the size of the log. A missing step
      // would thus satisfy the order checks, so the exact counts above must come first. With
      // "write" last at index 11 of 26 calls, rend minus the match is 12, less 1 gives 11.
      const auto lastOf = [&](const std::string& what) {
        return c.rend() - std::find(c.rbegin(), c.rend(), what) - 1;
      };
      EXPECT_LT(lastOf("write"), firstOf("flush"));
      EXPECT_LT(lastOf("flush"), firstOf("rename"));
      // Must stop the test here, as back() on an empty vector is undefined.
      ASSERT_FALSE(c.empty());
      EXPECT_EQ(c.back(), "folder " + At("out").string()) << "the names made durable last, once";
      EXPECT_EQ(std::count_if(c.begin(), c.end(),
                              [](const std::string& s) { return s.starts_with("folder "); }),
                1);
      for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ParseCsv(ReadText(At("out/w" + std::to_string(i) + ".csv"))).size(), 256u);
      }
      std::vector<std::string> names;
      // The iterator also returns names starting with a dot, so a hidden leftover would push the
      // count past the 6 tables and 6 pictures.
      for (const auto& e : fs::directory_iterator(At("out"))) names.push_back(e.path().filename());
      EXPECT_EQ(names.size(), 12u) << "no temporary file left";
    }
  }
}

}  // namespace
}  // namespace kalvaro::testing
