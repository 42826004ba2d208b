// The measurement table of many records: the rows MeasureCsvRow makes, with a
// column "<figure>_ci95" beside each figure, then one summary row a channel
// whose "file" is "summary": the mean of each figure over the records and the
// half-width of its 95 % interval. Written as CSV or as JSON lines. Both
// kalvaro-export --measure --summary and kalvaro-capture print it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dsp/measurements.h"

namespace kalvaro {

// The fields of one CSV line (no line end), quotes undone.
std::vector<std::string> SplitCsvFields(std::string_view line);
// The fields as one CSV line ending in "\n"; a field holding ",", '"' or a
// line break is quoted.
std::string JoinCsvFields(const std::vector<std::string>& fields);

// Whether a measurement column is a figure that the summary averages.
bool IsSummaryFigure(std::string_view column);

// The text of the warning a summary gives when its records are all the same.
inline constexpr std::string_view IdenticalRecordsText = "records identical: no spread to estimate";

class MeasureTable {
 public:
  // The columns of MeasureCsvHeader(volts); with `summary`, "<figure>_ci95"
  // beside each figure column.
  explicit MeasureTable(bool summary, bool volts = false);

  const std::vector<std::string>& Columns() const { return columns_; }
  // The index of a column, or -1.
  int ColumnIndex(std::string_view name) const;
  std::string CsvHeader() const { return JoinCsvFields(columns_); }

  // A record's row as MeasureCsvRow made it: its fields in the order of
  // Columns() (the _ci95 cells empty). Kept for the summary.
  std::vector<std::string> Add(std::string_view csvRow);

  // One row a channel, in the order the channels first came, over the rows
  // added since its segment began. A figure's mean is over the valid records
  // that have it; where some of them show a bound ("<" or ">", all the same
  // way) the mean is that bound. Its _ci95 is t(0.975, n - 1) s / sqrt(n) over
  // n >= 2 exact values, empty otherwise. The other columns hold the value all
  // rows share, or nothing; "valid" is 1 when any record was valid;
  // "warnings" says how many records were invalid, each kind of warning the
  // records gave (its first text and in how many records), whether they were
  // all identical, in which case no _ci95 is given, and what began the segment.
  // Memory stays the same over any number of rows: running sums, not rows.
  std::vector<std::vector<std::string>> SummaryRows() const;
  // The summary row of one channel (empty without rows since its segment began).
  std::vector<std::string> SummaryRow(std::string_view channel) const;
  // Ends the channel's segment: its summary starts afresh, and `note` (why)
  // goes into the warnings of the next one.
  void StartSegment(std::string_view channel, std::string note);

  // The fields as a JSON object on one line, keys the column names in order:
  // a number cell as a number, an empty one as null, any other as a string.
  std::string JsonLine(const std::vector<std::string>& fields) const;

 private:
  // A figure column over the rows of a segment.
  struct FigureRun {
    RunningSpread Values;  // exact values and bounds alike
    int Decimals = 0;
    bool Below = false;
    bool Above = false;
  };
  // A kind of warning the rows gave: its first text and the rows that gave it.
  struct WarningRun {
    std::string Kind;
    std::string First;
    long long Rows = 0;
  };
  struct Segment {
    std::string Channel;
    long long Rows = 0;
    long long Valid = 0;
    std::vector<std::string> First;  // the first row
    std::vector<bool> Shared;        // the column holds the first row's cell in every row
    std::vector<FigureRun> Figures;  // by column (used for the summary figures)
    std::vector<WarningRun> Warnings;
    std::string Note;  // what began the segment
  };
  Segment& SegmentOf(const std::string& channel);
  std::vector<std::string> Summary(const Segment& segment) const;

  std::vector<std::string> columns_;
  std::vector<int> fromRow_;  // for each column, its field in a MeasureCsvRow, or -1
  std::vector<Segment> segments_;  // one a channel, in the order they first came
};

}  // namespace kalvaro
