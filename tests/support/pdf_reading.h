// A PDF read back as a reader's tools see it (poppler-utils): the number of
// pages, the text with its layout, and the size of every font that sets text.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kalvaro::testing {

inline std::optional<QString> PdfTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// 0 when the file is no PDF poppler can read.
inline int PdfPages(const QString& pdf) {
  const std::optional<QString> info = PdfTool("pdfinfo", {pdf});
  if (!info) return 0;
  const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(*info);
  return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// The text of page `page` (0: every page), its layout kept.
inline QString PdfText(const QString& pdf, int page = 0) {
  QStringList args = {"-layout"};
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  return PdfTool("pdftotext", args << pdf << "-").value_or(QString());
}

// The size in points of each font the text is set in, as pdftohtml reports
// it at a zoom of 1 (its fontspec entries).
inline std::vector<double> PdfFontSizes(const QString& pdf) {
  std::vector<double> sizes;
  const std::optional<QString> xml =
      PdfTool("pdftohtml", {"-xml", "-zoom", "1", "-i", "-stdout", "-q", pdf});
  if (!xml) return sizes;
  QRegularExpressionMatchIterator it =
      QRegularExpression("<fontspec [^>]*size=\"([0-9.]+)\"").globalMatch(*xml);
  while (it.hasNext()) sizes.push_back(it.next().captured(1).toDouble());
  return sizes;
}

}  // namespace kalvaro::testing
