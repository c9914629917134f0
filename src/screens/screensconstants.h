#pragma once
// Fixed texts and measures of the singers' screen and the host's console.

#include <QRect>

namespace lirana::screens {

// The control panel's list of screens; the choice is saved at once.
inline constexpr char kScreenLabel[] = "Pantalla de cantantes";
inline constexpr char kNoScreen[] = "Ninguna";
inline constexpr char kScreenEntry[] = "%1 — %2 × %3"; // name, width, height
// The screen chosen before and not connected now: still the host's choice.
inline constexpr char kScreenMissingEntry[] = "%1 — sin conectar";
// The screen's name as the system gives it; empty (or no file): one window.
inline constexpr char kScreenSettingFile[] = "Config/Pantalla.txt";

// The console's picture draws a child of the singers' window that lets the
// video through again at most this often: the video's frames repaint it
// too, changed or not.
inline constexpr int kSeeThroughRedrawMs = 250;

// The control panel's page of the screens: the list's row, in the page's
// coordinates.
inline constexpr char kScreensPage[] = "Pantallas";
inline constexpr int kScreenRowHeight = 26;
inline constexpr QRect kScreenLabelRect{1, 4, 140, 16};
inline constexpr QRect kScreenListRect{144, 1, 267, 22};

} // namespace lirana::screens
