#pragma once
// The window's typeface, made available before any control is built.

namespace lirana {

// Where Tahoma is not installed, loads the metric-compatible copy that the
// Wine fonts package ships; failing that, Tahoma stands for the nearest sans
// serif at hand.
void installWindowFonts();

} // namespace lirana
