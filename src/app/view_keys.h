// The window's choices kept between runs: each a key of the view settings.
#pragma once

namespace kalvaro {

class TSpec;
class ViewSettings;

// Adds the window's keys to `settings`, the language first (so that what the
// others show comes in the language chosen) and the geometry last (the
// panel's width is part of the window's).
void AddViewKeys(ViewSettings& settings, TSpec& window);

}  // namespace kalvaro
