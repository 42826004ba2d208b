// kalvaro-export --report: the pages of the window's report, made from the
// waveform files without a window.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "display/report_page.h"
#include "display/waterfall_lines.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/measurement_summary.h"
#include "export_plot.h"

namespace kalvaro {

// The page of one file after "Load": its plot (the dB view over the span with
// --db, else the linear view), the settings and channel 1's measurements.
ReportContent FileReport(const std::string& input, const SampleRecord& record,
                         const AnalysisPipeline& pipeline, const ExportSettings& settings);

// The one page of --summary: each figure's mean and 95 % interval over the
// files, a block a channel.
ReportContent SummaryReport(const MeasureTable& table, int files, const ExportSettings& settings);

// --waterfall: a file's line, the dBFS of its sound spectrum over the span
// (the plot's own 0..255 bins, or --span), named by the file.
WaterfallLine WaterfallLineOf(const std::string& input, const SampleRecord& record,
                              const AnalysisPipeline& pipeline, const ExportSettings& settings);

}  // namespace kalvaro
