#pragma once
// Fixed texts and measures of the singers' screen and the host's console.

namespace lirana::screens {

// The control panel's list of screens; the choice is saved at once.
inline constexpr char kScreenLabel[] = "Pantalla de cantantes";
inline constexpr char kNoScreen[] = "Ninguna";
inline constexpr char kScreenEntry[] = "%1 — %2 × %3"; // name, width, height
inline constexpr char kScreenSettingFile[] = "Config/Pantalla.txt";

// The console's picture draws a child of the singers' window that lets the
// video through again at most this often: the video's frames repaint it
// too, changed or not.
inline constexpr int kSeeThroughRedrawMs = 250;

} // namespace lirana::screens
