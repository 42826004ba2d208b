// The window's choices kept between runs: each a key of the view settings.
#pragma once

#include <array>
#include <functional>

#include "dsp/volts.h"

class QMainWindow;

namespace kalvaro {

class MainWidgets;
class ViewSettings;

// Adds the window's keys to `settings`, the language first (so that what the
// others show comes in the language chosen: `chooseTexts` takes the item of
// the "Texts" menu) and the geometry last (the panel's width is part of the
// window's; `placeAtStart` is its value at first start). `vertical`: the
// vertical settings of channel 1 and 2. `addOthers` adds the keys of the
// window's own parts (the waterfall) before the geometry.
void AddViewKeys(ViewSettings& settings, QMainWindow& window, MainWidgets& widgets,
                 std::array<VerticalSettings, 2>& vertical, std::function<void(int)> chooseTexts,
                 std::function<void()> placeAtStart,
                 const std::function<void(ViewSettings&)>& addOthers);

}  // namespace kalvaro
