// The limits file of kalvaro-capture: one rule a line, "FIGURE <= VALUE",
// "FIGURE >= VALUE" or "FIGURE within LOW..HIGH", held against each row of
// the measurement table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/measurement_summary.h"

namespace kalvaro {

struct LimitRule {
  enum class Op { AtMost, AtLeast, Within };
  std::string Figure;  // a column of the measurement table
  Op Is = Op::AtMost;
  double Low = 0;   // AtLeast, Within
  double High = 0;  // AtMost, Within
  int Line = 0;     // in the file, from 1
  std::string Text;  // the rule as written, trimmed
};

// The rules of a limits file's text, or nothing with the reason in `error`
// ("line 3: ..."). Blank lines and "#" comments are skipped. A figure must be
// a column of `table` that holds numbers (not file, channel, window or
// warnings); a file without a rule is an error too.
std::optional<std::vector<LimitRule>> ParseLimits(std::string_view text, const MeasureTable& table,
                                                  std::string* error);

// The rules that a row of the table fails, each with why: "thd_db -38.100
// fails thd_db <= -40". A missing or invalid figure fails its rule; a bound
// ("<x", ">x") passes only when it proves the rule; a value with a 95 %
// interval in the row's "intervals" cell passes only when the whole interval
// does (judged at its end on the limit's side).
std::vector<std::string> FailedRules(const std::vector<LimitRule>& rules, const MeasureTable& table,
                                     const std::vector<std::string>& row);

}  // namespace kalvaro
