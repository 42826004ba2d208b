// The spread of each figure over the last records of a run: mean and the 95 % interval
// of the mean by Student's t; and the rule that tells the records of another signal.
#include <algorithm>
#include <cmath>

#include "dsp/measurements.h"

namespace kalvaro {
namespace {

constexpr int BinSeries = 6;
constexpr int LevelSeries = 7;

// A figure in dB whose step marks another signal. ENOB follows SINAD; SFDR is
// left out, as the spur of a record without a distinct one is its highest
// noise peak, whose level scatters with a long tail that no interval of a few
// records foresees.
bool IsLevelFigure(FigureId id) {
  return id != FigureId::Enob && id != FigureId::Sfdr;
}

}  // namespace

void RunningSpread::Add(double value) {
  ++Count_;
  const double delta = value - Mean_;
  Mean_ += delta / Count_;
  Squares_ += delta * (value - Mean_);
}

Spread RunningSpread::Of() const {
  Spread s;
  s.Count = Count_;
  s.Mean = Mean_;
  if (Count_ < 2) return s;
  const double deviation = std::sqrt(std::max(0.0, Squares_) / (Count_ - 1));
  s.HalfWidth = StudentT95(Count_ - 1) * deviation / std::sqrt(static_cast<double>(Count_));
  return s;
}

SignalChange ChangeOfSignal(const SignalSpreads& before, const Measurements& m) {
  SignalChange c;
  if (!m.Valid || !m.HasFundamental || before.FundamentalBin.Count == 0) return c;
  c.BinHz = m.BinHz;
  if (std::fabs(m.Fundamental.Bin - before.FundamentalBin.Mean) > 1.0) {
    c.Is = SignalChange::Kind::NewFundamental;
    c.What = "fundamental";
    c.From = before.FundamentalBin.Mean * m.BinHz;
    c.To = m.Fundamental.Hz;
    return c;
  }
  // A record of the same signal lies within t s sqrt(1 + 1/n) of the mean in 95
  // of 100 cases: the interval of one record, not of the mean, which narrows
  // with every record and would take a noisy figure's own scatter for a step.
  const auto stepped = [&](const Spread& s, double value) {
    if (s.Count < 2) return false;
    const double oneRecord = s.HalfWidth * std::sqrt(s.Count + 1.0);
    return std::fabs(value - s.Mean) > std::max(1.0, 3 * oneRecord);
  };
  const auto step = [&](const char* what, const Spread& s, double value) {
    c.Is = SignalChange::Kind::LevelStep;
    c.What = what;
    c.From = s.Mean;
    c.To = value;
    return c;
  };
  if (stepped(before.FundamentalDbfs, m.Fundamental.Dbfs))
    return step("fundamental", before.FundamentalDbfs, m.Fundamental.Dbfs);
  for (FigureId id : AllFigures) {
    const Figure& f = FigureOf(m, id);
    const Spread& s = before.Figures[static_cast<int>(id)];
    // A figure given as a value in fewer than half of the records before is
    // mostly a bound (harmonics in the noise): its values are the noise's
    // upper tail, whose scatter is no step of the signal.
    if (IsLevelFigure(id) && f.Is == Figure::Kind::Exact &&
        2 * s.Count >= before.FundamentalBin.Count && stepped(s, f.Value))
      return step(FigureName(id), s, f.Value);
  }
  return c;
}

void SignalRun::Clear() {
  *this = SignalRun{};
}

void SignalRun::Add(const Measurements& m) {
  if (!m.Valid || !m.HasFundamental) return;
  ++Records_;
  Running_[BinSeries].Add(m.Fundamental.Bin);
  Running_[LevelSeries].Add(m.Fundamental.Dbfs);
  for (FigureId id : AllFigures) {
    const Figure& f = FigureOf(m, id);
    if (f.Is == Figure::Kind::Exact) Running_[static_cast<int>(id)].Add(f.Value);
  }
  Spreads_.FundamentalBin = Running_[BinSeries].Of();
  Spreads_.FundamentalDbfs = Running_[LevelSeries].Of();
  for (FigureId id : AllFigures)
    Spreads_.Figures[static_cast<int>(id)] = Running_[static_cast<int>(id)].Of();
}

FigureHistory::FigureHistory(int records) : Records_(std::clamp(records, 1, MaxRecords)) {}

void FigureHistory::Clear() {
  Count_.fill(0);
  Next_.fill(0);
  SameRun_.fill(0);
  Note_ = {};
  SinceNote_ = 0;
  Warnings_.fill(std::nullopt);
}

void FigureHistory::Add(const Measurements& m, bool sameRecord) {
  if (!m.Valid) return;
  if (const SignalChange change = ChangeOfSignal(Spreads(), m)) {
    Clear();
    Note_ = change;
  } else if (Note_ && ++SinceNote_ >= Records_) {
    Note_ = {};  // every record held is of the signal after the change
  }
  for (int k = 0; k < m.WarningCount; ++k)
    Warnings_[static_cast<int>(m.Warnings[k].Kind)] = m.Warnings[k];
  const auto keep = [&](int i, double value) {
    Values_[i][Next_[i]] = value;
    Next_[i] = (Next_[i] + 1) % Records_;
    Count_[i] = std::min(Count_[i] + 1, Records_);
    // The same record has the same figures, so the one before was kept too.
    SameRun_[i] = sameRecord ? std::min(SameRun_[i] + 1, Records_) : 1;
  };
  for (FigureId id : AllFigures) {
    const Figure& f = FigureOf(m, id);
    if (f.Is == Figure::Kind::Exact) keep(static_cast<int>(id), f.Value);
  }
  if (m.HasFundamental) {
    keep(BinSeries, m.Fundamental.Bin);
    keep(LevelSeries, m.Fundamental.Dbfs);
  }
}

FigureHistory::Spread FigureHistory::Of(FigureId id) const {
  return OfSeries(static_cast<int>(id));
}

FigureHistory::Spread FigureHistory::OfSeries(int i) const {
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

SignalSpreads FigureHistory::Spreads() const {
  SignalSpreads s;
  s.FundamentalBin = OfSeries(BinSeries);
  s.FundamentalDbfs = OfSeries(LevelSeries);
  for (FigureId id : AllFigures) s.Figures[static_cast<int>(id)] = Of(id);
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
