/*
 * Turns one channel's finished measurements into CSV text, a header line and one data row at a
 * time. The row builder first writes identity, validity and warnings, then the fundamental, the
 * figures, their intervals, the peaks and optionally the volts. Small helpers render each cell and
 * return an empty string where there is nothing to show, so the commas stay in place. No state is
 * kept between calls: header and row agree only because both spell out the same column order, so a
 * column added to one must be added to the other at the same position.
 */
#include "dsp/measurement_csv.h"

#include <charconv>
#include <cmath>

#include "dsp/number_format.h"

namespace kalvaro {
namespace {

// Fixed notation with `digits` decimals, "." whatever the locale.
std::string Number(double v, int digits) {
  return FixedText(v, digits);
}

std::string Quoted(std::string_view field) {
  // Only a comma, a quote or a line break forces quoting. Inside a quoted field each quote is
  // doubled: a"b,c becomes "a""b,c".
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The sign and the number share one cell, so a bound reads "<0.8600" and a reader of the column
// must accept a leading "<" or ">". With percent set, digits is ignored and four decimals are
// used.
std::string FigureCell(const Measurements& m, const Figure& f, int digits, bool percent = false) {
  if (!m.Valid || f.Is == Figure::Kind::None || f.Is == Figure::Kind::NotApplicable ||
      f.Is == Figure::Kind::NotDefined)
    return {};
  const std::string sign = f.Is == Figure::Kind::Below   ? "<"
                           : f.Is == Figure::Kind::Above ? ">"
                                                         : "";
  return sign + (percent ? Number(DbToPercent(f.Value), 4) : Number(f.Value, digits));
}

// "thd_db -41.304..-37.612;thd_percent 0.8600..1.3185;snr_db ...": the 95 %
// interval of each figure given as a value with one, in the digits of its cell.
std::string Intervals(const Measurements& m) {
  if (!m.Valid) return {};
  std::string out;
  const auto add = [&](const char* column, const Figure& f, int digits, bool percent = false) {
    if (!f.HasInterval()) return;
    // Percent rises with dB, so the low end stays the low end: -41.304 dB gives 0.8600 %.
    const double low = percent ? DbToPercent(f.Low) : f.Low;
    const double high = percent ? DbToPercent(f.High) : f.High;
    out += (out.empty() ? "" : ";") + std::string(column) + " " + Number(low, digits) + ".." +
           Number(high, digits);
  };
  add("thd_db", m.ThdDb, 3);
  add("thd_percent", m.ThdDb, 4, true);
  add("thdn_db", m.ThdnDb, 3);
  add("thdn_percent", m.ThdnDb, 4, true);
  add("snr_db", m.SnrDb, 3);
  add("sinad_db", m.SinadDb, 3);
  add("sfdr_db", m.SfdrDb, 3);
  add("enob_bits", m.EnobBits, 3);
  add("imd2_dbc", m.Imd2Dbc, 3);
  add("imd3_dbc", m.Imd3Dbc, 3);
  return out;
}

// Frequencies to a hundredth of a hertz, or to a hundredth of a bin (what the
// refined frequency of a clean tone holds) where that is finer: from 0.2 s/div
// on (a bin of 0.49 Hz there) two decimals would round it away.
int HzDigits(double binHz) {
  const double step = binHz / 100;
  // A bin of 0.49 Hz gives a step of 0.0049 and -log10 of it is 2.31, so three decimals. The test
  // for a positive step keeps a zero bin width away from the logarithm, and six decimals is the
  // cap.
  return step > 0 && step < 0.01 ? std::min(6, int(std::ceil(-std::log10(step)))) : 2;
}

// Entries are joined by ";" in the order they were raised, so the cell splits without clashing
// with the column commas.
std::string Warnings(const Measurements& m) {
  std::string out;
  const int hz = HzDigits(m.BinHz);
  for (int i = 0; i < m.WarningCount; ++i) {
    const MeasureWarning& w = m.Warnings[i];
    if (!out.empty()) out += ';';
    switch (w.Kind) {
      case WarningKind::Clipping:
        out += "clipping";
        break;
      case WarningKind::Leakage:
        out += "leakage at " + Number(w.Hz, hz) + " (better: " +
               (w.Better ? InfoOf(*w.Better).Name : "slower timebase") + ")";
        break;
      case WarningKind::AboveSpan:
        out += "above span at " + Number(w.Hz, hz);
        break;
      case WarningKind::NearNyquist:
        out += "near Nyquist at " + Number(w.Hz, hz);
        break;
      case WarningKind::NearDc:
        out += "near DC at " + Number(w.Hz, hz);
        break;
      case WarningKind::CloseHarmonics:
        out += "close harmonics at " + Number(w.Hz, hz) + " (better: " +
               (w.Better ? InfoOf(*w.Better).Name : "slower timebase") + ")";
        break;
      case WarningKind::ToneAtNyquist:
        out += "tone near Nyquist at " + Number(w.Hz, hz);
        break;
      case WarningKind::NoTone:
        out += "no tone found (noise " + Number(w.NoiseDbfs, 2) + " dBFS)";
        break;
      case WarningKind::FoldedHarmonic:
        out += "harmonic h" + std::to_string(w.Order) + " folds onto the fundamental at " +
               Number(w.Hz, hz);
        break;
      case WarningKind::TwoTones:
        out += "two tones at " + Number(w.Hz, hz) + " and " + Number(w.Hz2, hz);
        break;
    }
  }
  return out;
}

}  // namespace

// Without volts there are 30 columns, with volts 32.
std::string MeasureCsvHeader(bool volts) {
  std::string h =
      "file,channel,window,timebase_code,bin_hz,valid,warnings,fundamental_hz,fundamental_dbfs,"
      "thd_db,thd_percent,thdn_db,thdn_percent,snr_db,sinad_db,sfdr_db,enob_bits,imd2_dbc,"
      "imd3_dbc,intervals";
  for (int p = 1; p <= 5; ++p) {
    h += ",peak" + std::to_string(p) + "_hz";
    h += ",peak" + std::to_string(p) + "_dbfs";
  }
  if (volts) h += ",fundamental_vrms,fundamental_dbv";
  return h + "\n";
}

std::string MeasureCsvRow(std::string_view file, std::string_view channel,
                          std::uint8_t timebaseCode, const Measurements& m,
                          const VerticalSettings* vertical) {
  // std::to_string takes the 8-bit code as an integer, so code 7 is written as the digit 7 and not
  // as a character.
  std::string row = Quoted(file) + "," + Quoted(channel) + "," + InfoOf(m.Window).Name + "," +
                    std::to_string(timebaseCode) + "," + Number(m.BinHz, 6) + "," +
                    (m.Valid ? "1" : "0") + "," + Quoted(Warnings(m)) + ",";
  // This depends on HasFundamental, not on Valid, so an invalid row can still carry its
  // fundamental. The lone comma in the other branch separates two empty cells.
  if (m.HasFundamental)
    row += Number(m.Fundamental.Hz, HzDigits(m.BinHz)) + "," + Number(m.Fundamental.Dbfs, 3);
  else
    row += ",";
  row += "," + FigureCell(m, m.ThdDb, 3) + "," + FigureCell(m, m.ThdDb, 4, true);
  row += "," + FigureCell(m, m.ThdnDb, 3) + "," + FigureCell(m, m.ThdnDb, 4, true);
  row += "," + FigureCell(m, m.SnrDb, 3) + "," + FigureCell(m, m.SinadDb, 3);
  row += "," + FigureCell(m, m.SfdrDb, 3) + "," + FigureCell(m, m.EnobBits, 3);
  row += "," + FigureCell(m, m.Imd2Dbc, 3) + "," + FigureCell(m, m.Imd3Dbc, 3);
  row += "," + Quoted(Intervals(m));
  // All five peak pairs are written whatever PeakCount is, which keeps the volts columns at a
  // fixed position.
  for (int p = 0; p < 5; ++p) {
    if (p < m.PeakCount)
      row += "," + Number(m.Peaks[p].Hz, HzDigits(m.BinHz)) + "," + Number(m.Peaks[p].Dbfs, 3);
    else
      row += ",,";
  }
  // Pass vertical exactly when the header was built with volts, otherwise the row is two cells
  // longer or shorter than the header.
  if (vertical) {
    if (m.HasFundamental) {
      // Back from dBFS to an amplitude relative to full scale: -20 dBFS gives 0.1.
      const double magnitude = std::pow(10.0, m.Fundamental.Dbfs / 20);
      char buffer[32];
      // Scientific notation keeps seven significant digits however small the voltage is. to_chars
      // ignores the locale and writes no terminator, hence the string is built up to r.ptr.
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, Vrms(magnitude, *vertical),
                                   std::chars_format::scientific, 6);
      row += "," + std::string(buffer, r.ptr) + "," +
             Number(LevelOf(LevelUnit::Dbv, magnitude, *vertical), 3);
    } else {
      row += ",,";
    }
  }
  return row + "\n";
}

}  // namespace kalvaro
