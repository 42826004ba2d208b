// Frequency markers: a mouse click in the plot sets a vertical line with the
// frequency of that column, one marker per button (left green, right red).
// The markers lie over the picture: they stay through redraws, and moving or
// removing one shows again exactly what it covered.
#pragma once

#include <QRect>
#include <array>

#include "display/colors.h"
#include "display/plot.h"

namespace kalvaro {

enum class MouseButton { Left, Right, Middle };

inline constexpr TColor LeftMarkerColor = 0x008000;
inline constexpr TColor RightMarkerColor = 0x0000FF;

// A press at column x: the button's marker moves there (its texts back to the
// column's frequency) and the markers are drawn over the picture. The middle
// button does nothing.
void Image1MouseDown(Plot& plot, MouseButton button, int x);

// Takes the button's marker away; the picture under it shows again.
void RemoveMarker(Plot& plot, MouseButton button);

// Draws the markers over the picture that Image1 holds now (call it after a
// redraw), or over the picture beneath them when they are already shown.
void ShowMarkers(Plot& plot);

// Writes the frequency of column x, with 3 significant digits, at (x, 0).
void FrequenzMarke(Plot& plot, int x, TColor colour);

// Where the label boxes of the left and right markers go: each at its
// marker's column and the top edge where there is room, kept inside the
// picture and clear of the other one. `size` is each box's width and height;
// an empty size stands for no marker.
std::array<QRect, 2> PlaceMarkerLabels(const std::array<int, 2>& column,
                                       const std::array<QSize, 2>& size, int width, int height);

}  // namespace kalvaro
