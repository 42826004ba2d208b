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

constexpr std::array<std::string_view, 14> SummaryFigures{
    "fundamental_hz", "fundamental_dbfs", "thd_db",   "thd_percent", "thdn_db",
    "thdn_percent",   "snr_db",           "sinad_db", "sfdr_db",     "enob_bits",
    "imd2_dbc",       "imd3_dbc",         "fundamental_vrms", "fundamental_dbv"};

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return {};
  return value;
}

// Whether the text is a number as JSON writes one.
bool IsJsonNumber(std::string_view t) {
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

int Decimals(std::string_view cell) {
  // "7.071068e-02" (the volts) has 8 decimals once written out.
  int exponent = 0;
  if (const std::size_t e = cell.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view power = cell.substr(e + 1);
    if (power.starts_with('+')) power.remove_prefix(1);
    std::from_chars(power.data(), power.data() + power.size(), exponent);
    cell = cell.substr(0, e);
  }
  const std::size_t dot = cell.find('.');
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(cell.size() - dot - 1);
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

struct FigureSummary {
  std::string Mean;
  std::string HalfWidth;
};

// The mean of one figure over rows (only the valid ones count), and the
// half-width of its 95 % interval unless the records are identical.
FigureSummary SummariseFigure(const std::vector<const std::vector<std::string>*>& validRows,
                              int field, bool identical) {
  std::vector<double> values;
  int decimals = 0;
  bool below = false;
  bool above = false;
  for (const auto* row : validRows) {
    const std::string& text = (*row)[field];
    const Cell cell = ParseCell(text);
    if (cell.Is == Cell::Kind::None) continue;
    decimals = std::max(decimals, Decimals(text));
    below = below || cell.Is == Cell::Kind::Below;
    above = above || cell.Is == Cell::Kind::Above;
    values.push_back(cell.Value);
  }
  FigureSummary out;
  if (values.empty() || (below && above)) return out;
  double sum = 0;
  for (const double v : values) sum += v;
  const double n = static_cast<double>(values.size());
  const double mean = sum / n;
  // Each true figure lies on the bound's side of the value shown, so their
  // mean lies on that side of the mean shown.
  out.Mean = (below ? "<" : above ? ">" : "") + Fixed(mean, decimals);
  if (below || above || identical || values.size() < 2) return out;
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  const double deviation = std::sqrt(squares / (n - 1));
  out.HalfWidth = Fixed(StudentT95(static_cast<int>(values.size()) - 1) * deviation / std::sqrt(n),
                        decimals);
  return out;
}

}  // namespace

std::vector<std::string> SplitCsvFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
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

std::vector<std::string> MeasureTable::Add(std::string_view csvRow) {
  while (!csvRow.empty() && (csvRow.back() == '\n' || csvRow.back() == '\r')) {
    csvRow.remove_suffix(1);
  }
  const std::vector<std::string> row = SplitCsvFields(csvRow);
  std::vector<std::string> fields;
  fields.reserve(columns_.size());
  for (const int from : fromRow_) {
    fields.push_back(from >= 0 && from < static_cast<int>(row.size()) ? row[from] : std::string());
  }
  const int channelColumn = ColumnIndex("channel");
  const std::string channel = channelColumn >= 0 ? fields[channelColumn] : std::string();
  auto& rows = rows_[channel];
  if (rows.empty()) channelOrder_.push_back(channel);
  rows.push_back(fields);
  return fields;
}

std::vector<std::vector<std::string>> MeasureTable::SummaryRows() const {
  std::vector<std::vector<std::string>> out;
  const int fileColumn = ColumnIndex("file");
  const int validColumn = ColumnIndex("valid");
  const int warningsColumn = ColumnIndex("warnings");
  for (const std::string& channel : channelOrder_) {
    const auto& rows = rows_.at(channel);
    std::vector<const std::vector<std::string>*> valid;
    for (const auto& row : rows) {
      if (validColumn < 0 || row[validColumn] == "1") valid.push_back(&row);
    }
    // Identical records: every field but the file name the same.
    bool identical = rows.size() >= 2;
    for (std::size_t r = 1; identical && r < rows.size(); ++r) {
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (static_cast<int>(c) != fileColumn && rows[r][c] != rows[0][c]) {
          identical = false;
          break;
        }
      }
    }

    std::vector<std::string> summary(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::string& name = columns_[c];
      const int field = static_cast<int>(c);
      if (field == fileColumn) {
        summary[c] = "summary";
      } else if (field == validColumn) {
        summary[c] = valid.empty() ? "0" : "1";
      } else if (field == warningsColumn) {
        std::string warnings;
        const std::size_t invalid = rows.size() - valid.size();
        if (invalid > 0) {
          warnings = std::to_string(invalid) + " of " + std::to_string(rows.size()) +
                     " records invalid";
        }
        if (identical) warnings += (warnings.empty() ? "" : ";") + std::string(IdenticalRecordsText);
        summary[c] = warnings;
      } else if (IsSummaryFigure(name)) {
        const FigureSummary figure = SummariseFigure(valid, field, identical);
        summary[c] = figure.Mean;
        if (c + 1 < columns_.size() && fromRow_[c + 1] < 0) summary[c + 1] = figure.HalfWidth;
      } else if (fromRow_[c] >= 0) {
        // Shared by all rows, or left empty.
        const bool shared = std::all_of(rows.begin(), rows.end(),
                                        [&](const auto& row) { return row[c] == rows[0][c]; });
        if (shared) summary[c] = rows[0][c];
      }
    }
    out.push_back(std::move(summary));
  }
  return out;
}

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
