/*
 * Gathers CSV rows by channel and reduces each channel to one summary row of means, with 95 %
 * half-widths where the table was built for them. The constructor takes its columns from
 * MeasureCsvHeader; Add fits each row to them, updates the channel's segment and returns the
 * fitted fields. SummaryRow and SummaryRows read the segments without changing them, so they can
 * be called between additions, and StartSegment makes a channel begin again. JoinCsvFields and
 * JsonLine turn either sort of field list into a line of output.
 */
#include "dsp/measurement_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <optional>

#include "dsp/measurement_csv.h"
#include "dsp/measurements.h"
#include "dsp/number_format.h"

namespace kalvaro {
namespace {

constexpr std::string_view Ci95Suffix = "_ci95";

// These names must match the header's spelling. A column that is not listed, such as bin_hz or a
// peak, is not averaged: the summary shows it only where its rows agree.
constexpr std::array<std::string_view, 14> SummaryFigures{
    "fundamental_hz", "fundamental_dbfs", "thd_db",   "thd_percent", "thdn_db",
    "thdn_percent",   "snr_db",           "sinad_db", "sfdr_db",     "enob_bits",
    "imd2_dbc",       "imd3_dbc",         "fundamental_vrms", "fundamental_dbv"};

// The whole text has to be a number: "12 Hz" fails because the parse stops before the end.
// from_chars also reads "inf" and "nan", which the finiteness test turns away before they can
// spoil a mean.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return {};
  return value;
}

// Whether the text is a number as JSON writes one.
bool IsJsonNumber(std::string_view t) {
  // Stricter than ParseNumber, since JSON forbids forms that from_chars takes: "007", ".5" and
  // "1." are refused here, while "-0.5" and "1e-3" pass.
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  const std::size_t intBegin = i;
  const std::size_t intDigits = digits();
  if (intDigits == 0 || (intDigits > 1 && t[intBegin] == '0')) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters.
    // The cast keeps UTF-8 text out of the escape branch.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Takes a raw cell, a leading "<" or ">" included, as only the point and the exponent are looked
// at.
int Decimals(std::string_view cell) {
  // "7.071068e-02" (the volts) has 8 decimals once written out.
  int exponent = 0;
  if (const std::size_t e = cell.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view power = cell.substr(e + 1);
    // from_chars does not accept a leading plus and would leave the exponent at 0.
    if (power.starts_with('+')) power.remove_prefix(1);
    std::from_chars(power.data(), power.data() + power.size(), exponent);
    cell = cell.substr(0, e);
  }
  const std::size_t dot = cell.find('.');
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(cell.size() - dot - 1);
  // "7.071068e-02" has 6 decimals and exponent -2, so 6 + 2 = 8. "1.5e+03" gives 1 - 3 = -2, which
  // is raised to 0.
  return std::clamp(decimals - exponent, 0, 30);
}

std::string Fixed(double v, int decimals) {
  return FixedText(v, decimals);
}

// A figure cell: nothing, a value, or a bound ("<x": the figure lies below x).
struct Cell {
  enum class Kind { None, Exact, Below, Above } Is = Kind::None;
  double Value = 0;
};

// An empty cell or one that is no number stays None, with or without a sign. "<0.0100" becomes
// Below with value 0.01.
Cell ParseCell(std::string_view text) {
  Cell cell;
  Cell::Kind kind = Cell::Kind::Exact;
  if (text.starts_with('<')) kind = Cell::Kind::Below;
  if (text.starts_with('>')) kind = Cell::Kind::Above;
  if (kind != Cell::Kind::Exact) text.remove_prefix(1);
  if (const auto v = ParseNumber(text)) {
    cell.Is = kind;
    cell.Value = *v;
  }
  return cell;
}

// The kind of a warning in the warnings cell: its words before " at " or " (".
std::string_view WarningKindOf(std::string_view warning) {
  // A marker that is not found gives npos, the largest value, so the minimum picks the earlier one
  // present, or the whole text if there is neither. "leakage at 50.00 (better: ...)" yields
  // "leakage".
  return warning.substr(0, std::min(warning.find(" at "), warning.find(" (")));
}

}  // namespace

// Expects one record without its line ending. An empty line gives one empty field and a trailing
// comma adds an empty last one, so the number of fields is the number of unquoted commas plus one.
std::vector<std::string> SplitCsvFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        // A doubled quote inside quotes stands for one; the second is skipped so that it does not
        // close the field.
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The reverse of SplitCsvFields, except that it also ends the line.
std::string JoinCsvFields(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      line += f;
      continue;
    }
    line += '"';
    for (const char c : f) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\n";
}

bool IsSummaryFigure(std::string_view column) {
  return std::find(SummaryFigures.begin(), SummaryFigures.end(), column) != SummaryFigures.end();
}

// fromRow_ runs parallel to columns_ and holds each column's position in an incoming row, or -1
// for an interval column, which no row supplies. An interval column comes directly after its
// figure, and Summary relies on that.
MeasureTable::MeasureTable(bool summary, bool volts) {
  std::string header = MeasureCsvHeader(volts);
  while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) header.pop_back();
  const std::vector<std::string> rowColumns = SplitCsvFields(header);
  for (std::size_t i = 0; i < rowColumns.size(); ++i) {
    columns_.push_back(rowColumns[i]);
    fromRow_.push_back(static_cast<int>(i));
    if (summary && IsSummaryFigure(rowColumns[i])) {
      columns_.push_back(rowColumns[i] + std::string(Ci95Suffix));
      fromRow_.push_back(-1);
    }
  }
}

int MeasureTable::ColumnIndex(std::string_view name) const {
  const auto it = std::find(columns_.begin(), columns_.end(), name);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

// Finds the channel's segment or appends an empty one, so segments stand in the order their
// channels first appeared. SummaryRows keeps that order.
MeasureTable::Segment& MeasureTable::SegmentOf(const std::string& channel) {
  for (Segment& segment : segments_)
    if (segment.Channel == channel) return segment;
  segments_.emplace_back();
  segments_.back().Channel = channel;
  return segments_.back();
}

std::vector<std::string> MeasureTable::Add(std::string_view csvRow) {
  // A line ending left on would become part of the last cell, and a number there would no longer
  // parse.
  while (!csvRow.empty() && (csvRow.back() == '\n' || csvRow.back() == '\r')) {
    csvRow.remove_suffix(1);
  }
  const std::vector<std::string> row = SplitCsvFields(csvRow);
  std::vector<std::string> fields;
  fields.reserve(columns_.size());
  for (const int from : fromRow_) {
    // A short row is filled with empty cells and surplus cells are dropped, so `fields` has one
    // entry per column from here on.
    fields.push_back(from >= 0 && from < static_cast<int>(row.size()) ? row[from] : std::string());
  }
  const int channelColumn = ColumnIndex("channel");
  Segment& segment = SegmentOf(channelColumn >= 0 ? fields[channelColumn] : std::string());
  // Also true for the first row after StartSegment. The per-column vectors get their size here, so
  // they may be indexed only once a segment has rows.
  if (segment.Rows++ == 0) {
    segment.First = fields;
    segment.Shared.assign(columns_.size(), true);
    segment.Figures.assign(columns_.size(), FigureRun{});
  }
  // Comparing with the first row alone is enough: if each row equals it, they all equal one
  // another. A column that has differed once stays unshared.
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (segment.Shared[c] && fields[c] != segment.First[c]) segment.Shared[c] = false;

  const int validColumn = ColumnIndex("valid");
  // An invalid row still counts in Rows, in the comparison above and in the warnings below, but
  // its figures stay out of the means.
  const bool valid = validColumn < 0 || fields[validColumn] == "1";
  if (valid) ++segment.Valid;
  for (std::size_t c = 0; valid && c < columns_.size(); ++c) {
    if (!IsSummaryFigure(columns_[c])) continue;
    const Cell cell = ParseCell(fields[c]);
    if (cell.Is == Cell::Kind::None) continue;
    FigureRun& figure = segment.Figures[c];
    // A bound adds its number like an exact value; the flags below record that the mean is then a
    // bound too.
    figure.Values.Add(cell.Value);
    // The finest cell sets the decimals of the mean: 1.5 and 1.250 give three.
    figure.Decimals = std::max(figure.Decimals, Decimals(fields[c]));
    figure.Below = figure.Below || cell.Is == Cell::Kind::Below;
    figure.Above = figure.Above || cell.Is == Cell::Kind::Above;
  }

  const int warningsColumn = ColumnIndex("warnings");
  if (warningsColumn >= 0 && !fields[warningsColumn].empty()) {
    std::string_view rest = fields[warningsColumn];
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      const std::string_view warning = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      const std::string_view kind = WarningKindOf(warning);
      // Warnings of one kind share an entry even if their frequencies differ, and the text first
      // met stands for them all.
      auto it = std::find_if(segment.Warnings.begin(), segment.Warnings.end(),
                             [&](const WarningRun& w) { return w.Kind == kind; });
      if (it == segment.Warnings.end()) {
        segment.Warnings.push_back({std::string(kind), std::string(warning), 0});
        it = segment.Warnings.end() - 1;
      }
      ++it->Rows;
    }
  }
  return fields;
}

// Discards what the channel has gathered but keeps its place in the order. It gives no summary
// until a row is added, and then the note ends its warnings cell.
void MeasureTable::StartSegment(std::string_view channel, std::string note) {
  Segment& segment = SegmentOf(std::string(channel));
  Segment next;
  next.Channel = segment.Channel;
  next.Note = std::move(note);
  segment = std::move(next);
}

// An unknown channel, or one without rows since it was started, gives an empty list.
std::vector<std::string> MeasureTable::SummaryRow(std::string_view channel) const {
  for (const Segment& segment : segments_)
    if (segment.Channel == channel && segment.Rows > 0) return Summary(segment);
  return {};
}

std::vector<std::vector<std::string>> MeasureTable::SummaryRows() const {
  std::vector<std::vector<std::string>> out;
  for (const Segment& segment : segments_)
    if (segment.Rows > 0) out.push_back(Summary(segment));
  return out;
}

std::vector<std::string> MeasureTable::Summary(const Segment& segment) const {
  const int fileColumn = ColumnIndex("file");
  const int validColumn = ColumnIndex("valid");
  const int warningsColumn = ColumnIndex("warnings");
  // Identical records: every field but the file name the same.
  bool identical = segment.Rows >= 2;
  // Interval columns are empty in each row Add stores, so they count as shared and do not stand in
  // the way.
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (static_cast<int>(c) != fileColumn && !segment.Shared[c]) identical = false;

  std::vector<std::string> summary(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const int field = static_cast<int>(c);
    if (field == fileColumn) {
      summary[c] = "summary";
    } else if (field == validColumn) {
      // One valid record is enough for "1"; the number of invalid ones is told in the warnings
      // cell.
      summary[c] = segment.Valid == 0 ? "0" : "1";
    } else if (field == warningsColumn) {
      std::vector<std::string> warnings;
      const long long invalid = segment.Rows - segment.Valid;
      if (invalid > 0) {
        warnings.push_back(std::to_string(invalid) + " of " + std::to_string(segment.Rows) +
                           " records invalid");
      }
      for (const WarningRun& w : segment.Warnings) {
        // A kind met 3 times in 8 records reads "clipping (3 of 8 records)". With a single record
        // the text stands without a count.
        warnings.push_back(w.Rows == segment.Rows && segment.Rows > 1
                               ? w.First + " (every record)"
                               : w.Rows == segment.Rows ? w.First
                               : w.First + " (" + std::to_string(w.Rows) + " of " +
                                     std::to_string(segment.Rows) + " records)");
      }
      if (identical) warnings.emplace_back(IdenticalRecordsText);
      if (!segment.Note.empty()) warnings.push_back(segment.Note);
      for (std::size_t i = 0; i < warnings.size(); ++i)
        summary[c] += (i == 0 ? "" : ";") + warnings[i];
    } else if (IsSummaryFigure(columns_[c])) {
      // Each true figure lies on the bound's side of the value shown, so
      // their mean lies on that side of the mean shown.
      const FigureRun& figure = segment.Figures[c];
      const Spread spread = figure.Values.Of();
      // With upper and lower bounds mixed, the true mean may lie on either side, so both the
      // figure and its interval stay empty.
      if (spread.Count == 0 || (figure.Below && figure.Above)) continue;
      summary[c] = (figure.Below ? "<" : figure.Above ? ">" : "") +
                   Fixed(spread.Mean, figure.Decimals);
      // Bounds have no measurable spread, and a single value has none either. Identical records
      // would give a half-width of zero, which reads as perfect certainty.
      const bool interval = !figure.Below && !figure.Above && !identical && spread.Count >= 2;
      // The test of fromRow_ tells whether the table has interval columns at all; without them the
      // next column is an ordinary one. The value written ahead survives the next pass, because an
      // interval column matches no branch of this loop.
      if (interval && c + 1 < columns_.size() && fromRow_[c + 1] < 0)
        summary[c + 1] = Fixed(spread.HalfWidth, figure.Decimals);
    } else if (fromRow_[c] >= 0 && segment.Shared[c]) {
      summary[c] = segment.First[c];  // shared by all rows, or left empty
    }
  }
  return summary;
}

// Fields pair with columns by position. Numbers are copied as written and so keep their decimals,
// while a bound such as "<0.01" becomes a string and an empty cell becomes null.
std::string MeasureTable::JsonLine(const std::vector<std::string>& fields) const {
  std::string line = "{";
  for (std::size_t c = 0; c < columns_.size() && c < fields.size(); ++c) {
    if (c > 0) line += ',';
    line += JsonString(columns_[c]) + ":";
    const std::string& f = fields[c];
    if (f.empty()) {
      line += "null";
    } else if (IsJsonNumber(f)) {
      line += f;
    } else {
      line += JsonString(f);
    }
  }
  return line + "}\n";
}

}  // namespace kalvaro
