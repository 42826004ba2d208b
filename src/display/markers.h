// Frequency markers: a mouse click in the plot draws a vertical line with the
// frequency of that column, one marker per button (left green, right red).
#pragma once

#include "display/colors.h"
#include "display/plot.h"

namespace kalvaro {

enum class MouseButton { Left, Right, Middle };

inline constexpr TColor LeftMarkerColor = 0x008000;
inline constexpr TColor RightMarkerColor = 0x0000FF;

// A press at column x: paints the button's previous marker over in the
// background colour, then draws and remembers the new one. The middle
// button does nothing.
void Image1MouseDown(Plot& plot, MouseButton button, int x);

// Writes the frequency of column x, with 3 significant digits, at (x, 0).
void FrequenzMarke(Plot& plot, int x, TColor colour);

}  // namespace kalvaro
