// The spread of each figure over the last records of a run: mean and the 95 % interval
// of the mean by Student's t.
#include "dsp/measurements.h"

#include <algorithm>
#include <cmath>

namespace kalvaro {

FigureHistory::FigureHistory(int records) : Records_(std::clamp(records, 1, MaxRecords)) {}

void FigureHistory::Clear() {
  Count_.fill(0);
  Next_.fill(0);
  SameRun_.fill(0);
}

void FigureHistory::Add(const Measurements& m, bool sameRecord) {
  if (!m.Valid) return;
  for (FigureId id : AllFigures) {
    const Figure& f = FigureOf(m, id);
    if (f.Is != Figure::Kind::Exact) continue;
    const int i = static_cast<int>(id);
    Values_[i][Next_[i]] = f.Value;
    Next_[i] = (Next_[i] + 1) % Records_;
    Count_[i] = std::min(Count_[i] + 1, Records_);
    // The same record has the same figures, so the one before was kept too.
    SameRun_[i] = sameRecord ? std::min(SameRun_[i] + 1, Records_) : 1;
  }
}

FigureHistory::Spread FigureHistory::Of(FigureId id) const {
  const int i = static_cast<int>(id);
  Spread s;
  s.Count = Count_[i];
  if (s.Count == 0) return s;
  double sum = 0;
  for (int r = 0; r < s.Count; ++r) sum += Values_[i][r];
  s.Mean = sum / s.Count;
  if (s.Count < 2) return s;
  s.Identical = SameRun_[i] >= s.Count;
  double squares = 0;
  for (int r = 0; r < s.Count; ++r) squares += (Values_[i][r] - s.Mean) * (Values_[i][r] - s.Mean);
  const double deviation = std::sqrt(squares / (s.Count - 1));
  s.HalfWidth = StudentT95(s.Count - 1) * deviation / std::sqrt(static_cast<double>(s.Count));
  return s;
}

double StudentT95(int df) {
  static constexpr double Table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                     2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                     2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                     2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (df < 1) return 0;
  if (df <= 30) return Table[df - 1];
  return 1.95996 + 2.5 / df;  // within 0.002 of the quantile from 31 on
}

}  // namespace kalvaro
