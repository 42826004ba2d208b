/*
 * Turns the summary rows of a measurement table into text, one block a row with a blank line
 * between, finding the columns by name.
 */
#include "display/summary_page.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace kalvaro {

QString SummaryText(const MeasureTable& table) {
  const std::vector<std::string>& columns = table.Columns();
  // Gives columns.size() for an unknown name; cell() answers an index past the row with an empty
  // string, so a missing column reads as an empty cell.
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                    columns.begin());
  };
  QStringList lines;
  for (const std::vector<std::string>& row : table.SummaryRows()) {
    const auto cell = [&](std::size_t c) { return c < row.size() ? row[c] : std::string(); };
    if (!lines.isEmpty()) lines << QString();
    lines << QString("Channel %1: mean and 95 % interval")
                 .arg(QString::fromStdString(cell(column("channel"))));
    const std::string warnings = cell(column("warnings"));
    if (!warnings.empty()) lines << QString("  warnings: %1").arg(QString::fromStdString(warnings));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& name = columns[c];
      // A column is a figure only if it has a partner: "thd_db" is listed because "thd_db_ci95"
      // exists, while "thd_db_ci95" itself has none and is skipped.
      const std::size_t spread = column(name + "_ci95");
      if (spread >= columns.size() || cell(c).empty()) continue;
      char line[160];
      std::snprintf(line, sizeof line, "  %-20s %14s", name.c_str(), cell(c).c_str());
      QString text = QString::fromUtf8(line);
      if (!cell(spread).empty()) text += QString(" +/- %1").arg(QString::fromStdString(cell(spread)));
      lines << text;
    }
  }
  return lines.join('\n');
}

}  // namespace kalvaro
