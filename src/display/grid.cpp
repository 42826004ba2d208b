/*
 * Wipes the plot, sets its frequency scale from the timebase code and draws the dotted grid with
 * frequency labels. Traces, level labels and notices are drawn afterwards, on the scale and pen
 * state left here.
 */
#include "display/grid.h"

#include <cmath>

#include "display/frequency_label.h"

namespace kalvaro {

double GridStep(int code) {
  return code >= 0 && code < static_cast<int>(GridStepTable.size()) ? GridStepTable[code] : 1.0;
}

void Gitter(Plot& plot, std::uint8_t timebaseCode) {
  Canvas& canvas = plot.Image1;
  const int width = canvas.Width();
  const int height = canvas.Height();

  canvas.SetBrushColor(BackgroundColor);
  canvas.FillRect(0, 0, width, height);
  plot.Overlay.Shown = false;  // the markers are wiped with the rest
  plot.LabelBoxes.clear();
  plot.Texts.clear();
  plot.Overlay.Peaks.clear();

  // The mask keeps the code within 0..31; GridStep answers 1 Hz for those past its table.
  const int code = timebaseCode & 31;
  plot.BinWidth = BinWidthForCode(timebaseCode);
  // Column x stands for x * BinWidth / 2.
  plot.Span = ViewSpan::OfBins(0, (width - 1) / 2.0, plot.BinWidth, width, height);
  const double label_step = GridStep(code) / 2;

  canvas.SetPenColor(GridColor);
  canvas.SetPenStyle(PenStyle::Dot);
  canvas.SetFontColor(LabelColor);

  for (int i = 0; i <= 20; ++i) {
    const double x = std::nearbyint((2 * i * label_step) / plot.BinWidth);
    if (x > width) break;
    const int column = static_cast<int>(x);
    canvas.MoveTo(column, 0);
    canvas.LineTo(column, height);
    const LabelText label = FrequencyLabel(i * label_step, 5, plot.DecimalSeparator);
    WriteLabel(plot, column + 5, 15, label.ToQString());
  }

  // Six lines 50 trace units apart; the lowest is the traces' zero line.
  for (int i = 0; i <= 5; ++i) {
    // At height 300 the rows are 298, 248 and so on up to 48.
    const int y = static_cast<int>(std::nearbyint(height - (height / 6.0) * i)) - 2;
    canvas.MoveTo(0, y);
    canvas.LineTo(width, y);
  }

  // DbGrafik sets only the pen's colour, so a dotted style left here would break up its traces.
  canvas.SetPenStyle(PenStyle::Solid);
}

}  // namespace kalvaro
