/*
 * Turns the text of a limits file into rules and holds rows of measured figures against them.
 * ParseLimits cuts the text into lines, drops comments and blanks, and reads a figure and its
 * comparison from what is left; the first bad line ends the parse. FailedRules takes those rules
 * with a row of text cells, finds the figure's cell by its column in the table, and works out the
 * lowest and highest value the figure may have before comparing. Both read numbers through Number,
 * so limits and cells follow the same syntax.
 */
#include "capture_limits.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kalvaro {
namespace {

// The result is a view into `s`, so the text behind it has to outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<double> Number(std::string_view text) {
  text = Trim(text);
  // from_chars takes a minus sign but no plus, so "+3" has its sign cut off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  // The whole text has to be used up, so "12abc" is refused. from_chars also reads "inf" and
  // "nan", which isfinite turns away, as no limit could be judged with them.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return {};
  return value;
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Columns that hold words or are given only on summary rows.
bool HoldsNumbers(std::string_view column) {
  static constexpr std::string_view Words[] = {"file", "channel", "window", "warnings",
                                               "intervals"};
  if (std::find(std::begin(Words), std::end(Words), column) != std::end(Words)) return false;
  return !column.ends_with("_ci95");
}

// The 95 % interval of `figure` in a row's "intervals" cell
// ("thd_db -41.304..-37.612;snr_db 44.1..44.9"), as its text "LOW..HIGH".
std::string_view IntervalText(std::string_view cell, std::string_view figure) {
  while (!cell.empty()) {
    const std::size_t end = cell.find(';');
    std::string_view entry = cell.substr(0, end);
    cell.remove_prefix(end == std::string_view::npos ? cell.size() : end + 1);
    // The space has to follow the name at once; without that test, "thd" would match an entry that
    // starts with "thd_db".
    if (entry.size() > figure.size() && entry.starts_with(figure) && entry[figure.size()] == ' ')
      return Trim(entry.substr(figure.size() + 1));
  }
  return {};
}

}  // namespace

std::optional<std::vector<LimitRule>> ParseLimits(std::string_view text, const MeasureTable& table,
                                                  std::string* error) {
  std::vector<LimitRule> rules;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) -> std::optional<std::vector<LimitRule>> {
    if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline, find gives npos; the whole rest is then removed, which is what ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Cut before trimming, so "thd_db <= -60  # spec" is kept in rule.Text as "thd_db <= -60".
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) continue;

    LimitRule rule;
    rule.Line = lineNumber;
    rule.Text = std::string(line);
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && IsNameChar(line[nameEnd])) ++nameEnd;
    rule.Figure = std::string(line.substr(0, nameEnd));
    if (rule.Figure.empty()) {
      return fail("\"" + rule.Text + "\" does not start with a figure, such as thd_db <= -60");
    }
    if (table.ColumnIndex(rule.Figure) < 0 || !HoldsNumbers(rule.Figure)) {
      return fail("no figure named \"" + rule.Figure + "\" (figures are the columns of --measure, " +
                  "such as thd_db, snr_db, fundamental_hz)");
    }
    std::string_view rest = Trim(line.substr(nameEnd));
    if (rest.starts_with("<=") || rest.starts_with(">=")) {
      rule.Is = rest.starts_with("<=") ? LimitRule::Op::AtMost : LimitRule::Op::AtLeast;
      const auto value = Number(rest.substr(2));
      if (!value) return fail("\"" + rule.Text + "\" needs a number after the comparison");
      // Both ends get the value, though FailedRules reads High for AtMost and Low for AtLeast.
      rule.Low = rule.High = *value;
    } else if (rest.starts_with("within") &&
               (rest.size() == 6 || std::isspace(static_cast<unsigned char>(rest[6])))) {
      rule.Is = LimitRule::Op::Within;
      const std::string_view range = Trim(rest.substr(6));
      // The first ".." splits the range: "-41.5..-37" gives -41.5 and -37, since the single dot of
      // a decimal does not match.
      const std::size_t dots = range.find("..");
      const auto low = dots == std::string_view::npos ? std::nullopt : Number(range.substr(0, dots));
      const auto high =
          dots == std::string_view::npos ? std::nullopt : Number(range.substr(dots + 2));
      if (!low || !high) return fail("\"" + rule.Text + "\" needs a range LOW..HIGH");
      if (*low > *high) return fail("\"" + rule.Text + "\": LOW is above HIGH");
      rule.Low = *low;
      rule.High = *high;
    } else {
      return fail("\"" + rule.Text + "\" needs <=, >= or within after the figure");
    }
    rules.push_back(std::move(rule));
  }
  if (rules.empty()) {
    if (error != nullptr) *error = "no rule in the file";
    return std::nullopt;
  }
  return rules;
}

std::vector<std::string> FailedRules(const std::vector<LimitRule>& rules, const MeasureTable& table,
                                     const std::vector<std::string>& row) {
  std::vector<std::string> failed;
  for (const LimitRule& rule : rules) {
    const int column = table.ColumnIndex(rule.Figure);
    const std::string cell =
        column >= 0 && column < static_cast<int>(row.size()) ? row[column] : std::string();
    std::string_view digits = cell;
    const bool below = digits.starts_with('<');
    const bool above = digits.starts_with('>');
    if (below || above) digits.remove_prefix(1);
    const auto value = Number(digits);
    // A value with a 95 % interval is judged at the interval's end on the
    // limit's side: the true figure may lie anywhere in it.
    const int intervals = table.ColumnIndex("intervals");
    const std::string_view interval =
        value && !below && !above && intervals >= 0 && intervals < static_cast<int>(row.size())
            ? IntervalText(row[intervals], rule.Figure)
            : std::string_view();
    const std::size_t dots = interval.find("..");
    // No interval leaves both ends at the value itself. With one that does not parse, low or high
    // stays empty and the rule fails.
    const auto low = dots == std::string_view::npos ? value : Number(interval.substr(0, dots));
    const auto high = dots == std::string_view::npos ? value : Number(interval.substr(dots + 2));
    bool pass = false;
    if (value && low && high) {
      switch (rule.Is) {
        case LimitRule::Op::AtMost:
          // A cell "<0.3" counts as 0.3 here: it passes <= 0.5 but not <= 0.2, because the figure
          // may still be 0.25. A ">" cell says nothing about the upper side and fails.
          pass = !above && *high <= rule.High;
          break;
        case LimitRule::Op::AtLeast:
          pass = !below && *low >= rule.Low;
          break;
        case LimitRule::Op::Within:
          // A bound leaves one side open, so it cannot prove a range.
          pass = !below && !above && *low >= rule.Low && *high <= rule.High;
          break;
      }
    }
    if (pass) continue;
    const std::string shown = !value          ? std::string("(no value)")
                              : dots != std::string_view::npos
                                  ? cell + " (95 % interval " + std::string(interval) + ")"
                                  : cell;
    failed.push_back(rule.Figure + " " + shown + " fails " + rule.Text + " (line " +
                     std::to_string(rule.Line) + ")");
  }
  return failed;
}

}  // namespace kalvaro
