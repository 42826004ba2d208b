// The summary of a table of measurements as the report's text: a block a
// channel (or a segment of one signal), each figure's mean and 95 % interval.
#pragma once

#include <QString>

#include "dsp/measurement_summary.h"

namespace kalvaro {

// The table's summary rows, a block each: "Channel ch1: mean and 95 %
// interval", its warnings, then a line a figure ("thd_db   -40.12 +/- 0.05").
QString SummaryText(const MeasureTable& table);

}  // namespace kalvaro
