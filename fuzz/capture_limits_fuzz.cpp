// Any text as kalvaro-capture's limits file, held against any measurement
// row: parsing must never crash; a file that parses gives at least one rule,
// each on a numeric column, in the order of its lines, with LOW <= HIGH; the
// rules written back one a line parse to the same rules; and a row fails each
// rule at most once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "capture_limits.h"

namespace {

using namespace kalvaro;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(const LimitRule& a, const LimitRule& b) {
  return a.Figure == b.Figure && a.Is == b.Is && a.Low == b.Low && a.High == b.High &&
         a.Text == b.Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MeasureTable table(true);
  // The limits file, then after a NUL byte the row (one CSV line).
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  const std::string_view row = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  std::string error;
  const auto rules = ParseLimits(text, table, &error);
  if (!rules) {
    Check(!error.empty());
    return 0;
  }
  Check(!rules->empty());
  std::string written;
  int line = 0;
  for (const LimitRule& rule : *rules) {
    Check(table.ColumnIndex(rule.Figure) >= 0);
    Check(rule.Low <= rule.High || rule.Is != LimitRule::Op::Within);
    Check(rule.Line > line);
    line = rule.Line;
    written += rule.Text + "\n";
  }
  const auto again = ParseLimits(written, table, nullptr);
  Check(again && again->size() == rules->size());
  for (std::size_t i = 0; i < rules->size(); ++i) Check(Same((*rules)[i], (*again)[i]));

  MeasureTable rows(true);
  const std::vector<std::string> fields = rows.Add(row);
  Check(FailedRules(*rules, rows, fields).size() <= rules->size());
  for (const auto& summary : rows.SummaryRows()) rows.JsonLine(summary);
  return 0;
}
