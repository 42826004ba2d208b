/*
 * Turns raw sample records into spectra, averages and figures for each channel. Analyse splits a
 * request into a linear path, with its own FFT engine, and a sound path that fills a channel's
 * Record_. On the sound path StartRecord comes first, so that a new bin width empties the channels
 * before fresh data is stored. Where figures are wanted, Take then carries Record_ through
 * averaging, measurement and history. The channels share one analyser, one difference buffer and
 * one bin width.
 */
#include "dsp/analysis_pipeline.h"

#include <algorithm>

namespace kalvaro {

// The spectra and the kept samples stay in memory, so HasRecord_ is what tells whether they still
// count.
void ChannelAnalysis::Clear() {
  HasRecord_ = false;
  RecordClipped_ = false;
  Clipped_ = false;
  Averager_.Clear();
  FigureAverager_.Clear();
  Figures_ = {};
  RecordFigures_ = {};
  History_.Clear();
}

// Compares and replaces in one go, so it must run exactly once per record: a second call with the
// same samples would report a repeat.
bool ChannelAnalysis::Repeats(const SampleBlock& samples,
                              std::array<std::uint8_t, SoundPoints>& last) {
  const bool same = std::equal(last.begin(), last.end(), samples.begin());
  std::copy_n(samples.begin(), SoundPoints, last.begin());
  return same;
}

void ChannelAnalysis::Configure(const AnalysisSettings& settings) {
  Averager_.SetMode(settings.Average);
  Own_ = FigureWindow(settings.Window) != settings.Window;
  // Without spectra of their own the figures use the view's: no ring to hold.
  FigureAverager_.SetMode(Own_ ? settings.Average : AverageMode::Off);
  Clear();
}

// Record_, and FigureRecord_ where Own_ is set, must already be filled. The averagers and
// RecordFigures_ are updated before MeasureShown, which reads both.
void ChannelAnalysis::Take(bool clipped, double binHz, bool sameRecord) {
  HasRecord_ = true;
  RecordClipped_ = clipped;
  Averager_.Add(Record_, clipped, Shown_);
  if (Own_) FigureAverager_.Add(FigureRecord_, clipped, FigureShown_);
  Clipped_ = Averager_.Clipped();
  Measure(FigureRecord(), binHz, clipped, RecordFigures_);
  History_.Add(RecordFigures_, sameRecord);
  MeasureShown(binHz);
}

void ChannelAnalysis::MeasureShown(double binHz) {
  // While averaging is off the shown spectrum is the record, and so are its figures.
  if (Averager_.Mode() == AverageMode::Off) {
    Figures_ = RecordFigures_;
    return;
  }
  // Max hold holds each bin's largest magnitude: only level figures are defined.
  Measure(FigureSpectrum(), binHz,
          MeasureOptions{.Clipped = Clipped_, .MaxHold = Averager_.Mode() == AverageMode::MaxHold},
          Figures_);
}

AnalysisPipeline::AnalysisPipeline(AnalysisSettings settings)
    : Settings_(settings), Analyser_(std::make_unique<SoundAnalyser>()) {
  for (ChannelAnalysis& c : Channels_) c.Configure(Settings_);
}

AnalysisPipeline::~AnalysisPipeline() = default;

void AnalysisPipeline::SetSettings(AnalysisSettings settings) {
  if (settings == Settings_) return;
  Settings_ = settings;
  for (ChannelAnalysis& c : Channels_) c.Configure(Settings_);
}

void AnalysisPipeline::Clear() {
  for (ChannelAnalysis& c : Channels_) c.Clear();
}

// BinHz_ starts at 0, so the first real width also clears. CH2 of the same record brings the same
// width as CH1 and therefore leaves the CH1 result just stored intact.
void AnalysisPipeline::StartRecord(double binHz) {
  if (binHz != BinHz_) {
    Clear();
    BinHz_ = binHz;
  }
}

template <typename Samples>
void AnalysisPipeline::AnalyseSound(const Samples& samples, ChannelAnalysis& c, bool figures) {
  // The figures' own window from the same transform as the view's.
  if (figures && c.Own_)
    Analyser_->Analyse(samples, Settings_.Window, c.Record_, FigureWindow(Settings_.Window),
                       c.FigureRecord_);
  else
    Analyser_->Analyse(samples, Settings_.Window, c.Record_);
}

void AnalysisPipeline::AddRecord(AnalysedChannel channel, const SampleBlock& samples,
                                 double binHz) {
  StartRecord(binHz);
  ChannelAnalysis& c = Slot(channel);
  AnalyseSound(samples, c, true);
  // Repeats stands first because && would otherwise skip it, and with it the storing of the
  // samples, on the first record after a Clear. HasRecord_ then stops samples kept from before the
  // Clear from counting as a repeat; it has to be read before Take sets it.
  const bool same = c.Repeats(samples, c.Last1_) && c.HasRecord_;
  c.Take(TouchesRail(samples), BinHz_, same);
}

void AnalysisPipeline::AddDifference(const SampleBlock& samples1, const SampleBlock& samples2,
                                     double binHz) {
  StartRecord(binHz);
  // The result is signed: samples 10 and 200 give -190. An offset common to both records cancels.
  for (int i = 0; i < SoundPoints; ++i)
    Difference_[i] = static_cast<double>(samples1[i]) - static_cast<double>(samples2[i]);
  ChannelAnalysis& c = Slot(AnalysedChannel::Difference);
  AnalyseSound(Difference_, c, true);
  // Both records are compared (and kept) whatever the first one says.
  const bool same1 = c.Repeats(samples1, c.Last1_);
  const bool same2 = c.Repeats(samples2, c.Last2_);
  c.Take(TouchesRail(samples1) || TouchesRail(samples2), BinHz_, same1 && same2 && c.HasRecord_);
}

void AnalysisPipeline::Analyse(const SampleRecord& record, const AnalysisRequest& request) {
  const ChannelMode mode = request.Mode;
  const bool ch1 = ModeAnalyses(mode, AnalysedChannel::Ch1);
  const bool ch2 = ModeAnalyses(mode, AnalysedChannel::Ch2);
  if (request.Needs.Linear) {
    if (!Linear_) {
      Linear_ = std::make_unique<LinearAnalysis>();
      // The tables depend on the order alone, so one build serves all later records, and neither
      // Clear nor new settings touch them.
      Linear_->Engine.FFTinit(FFTorder);
    }
    auto& spectra = Linear_->Spectra;
    // The qualifier is needed: inside this class a plain Analyse finds the member and hides the
    // free function.
    if (ch1) kalvaro::Analyse(Linear_->Engine, record.Samples1, request.Options, spectra[0]);
    if (ch2) kalvaro::Analyse(Linear_->Engine, record.Samples2, request.Options, spectra[1]);
    // Reads the two spectra written just above, so it must come after them and relies on the mode
    // analysing both channels.
    if (mode == ChannelMode::Difference) Difference(spectra[0], spectra[1], spectra[2]);
  }
  // A request for the linear spectra alone ends here, before StartRecord, so it leaves the
  // averages and the stored bin width untouched.
  if (!request.Needs.Figures && !request.Needs.Sound) return;
  const double binHz = record.BinWidth();
  // This branch covers Needs.Sound too, since AddRecord and AddDifference fill Record_ on their
  // way to the figures.
  if (request.Needs.Figures) {
    if (ch1) AddRecord(AnalysedChannel::Ch1, record.Samples1, binHz);
    if (ch2) AddRecord(AnalysedChannel::Ch2, record.Samples2, binHz);
    if (mode == ChannelMode::Difference) AddDifference(record.Samples1, record.Samples2, binHz);
  } else if (request.Needs.Sound) {
    StartRecord(binHz);
    if (ch1) SoundOnly(AnalysedChannel::Ch1, record);
    if (ch2) SoundOnly(AnalysedChannel::Ch2, record);
    if (mode == ChannelMode::Difference) SoundOnly(AnalysedChannel::Difference, record);
  }
}

void AnalysisPipeline::SoundOnly(AnalysedChannel channel, const SampleRecord& record) {
  ChannelAnalysis& c = Slot(channel);
  if (channel == AnalysedChannel::Difference) {
    for (int i = 0; i < SoundPoints; ++i) {
      Difference_[i] =
          static_cast<double>(record.Samples1[i]) - static_cast<double>(record.Samples2[i]);
    }
    Analyser_->Analyse(Difference_, Settings_.Window, c.Record_);
    c.RecordClipped_ = TouchesRail(record.Samples1) || TouchesRail(record.Samples2);
  } else {
    const SampleBlock& samples = record.Samples(channel == AnalysedChannel::Ch1 ? 1 : 2);
    Analyser_->Analyse(samples, Settings_.Window, c.Record_);
    c.RecordClipped_ = TouchesRail(samples);
  }
  c.HasRecord_ = true;
}

const ComplexBuffer& AnalysisPipeline::Linear(AnalysedChannel channel) const {
  // A static, so the returned reference stays valid before the first linear analysis.
  static const ComplexBuffer None{};
  return Linear_ ? Linear_->Spectra[static_cast<int>(channel)] : None;
}

void AnalysisPipeline::ClearAverage() {
  for (ChannelAnalysis& c : Channels_) {
    // After a Clear, Record_ may still hold an old spectrum; adding it here would bring that back.
    if (!c.HasRecord_) continue;
    c.Averager_.Clear();
    // The newest record's own clip flag goes in, not Clipped_, so a clipped record that has left
    // the average no longer marks the result.
    c.Averager_.Add(c.Record_, c.RecordClipped_, c.Shown_);
    if (c.Own_) {
      c.FigureAverager_.Clear();
      c.FigureAverager_.Add(c.FigureRecord_, c.RecordClipped_, c.FigureShown_);
    }
    c.Clipped_ = c.Averager_.Clipped();
    c.MeasureShown(BinHz_);
    // The history restarts with the average: the spread after it is that of
    // the signal measured from then on.
    c.History_.Clear();
    // RecordFigures_ describes the newest record alone, so it needs no new measurement.
    c.History_.Add(c.RecordFigures_);
  }
}

}  // namespace kalvaro
