#pragma once
// Fixed texts, measures and colours of the main window's shell.

#include "widgets/look.h"

#include <QColor>
#include <QRect>

namespace lirana::layout {

inline constexpr int kWindowWidth = 860;
inline constexpr int kWindowHeight = 600;
inline constexpr int kTitleBarHeight = 17;
inline constexpr char kWindowCaption[] = "Fandel";
using look::kFontFamily;
inline constexpr int kFontPixels = 11;
// A metric-compatible Tahoma, for systems without the original.
inline constexpr const char *kFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                             "/usr/share/wine/fonts/tahomabd.ttf"};

// The system window-frame colour; it shows in the title bar and version box.
inline const QColor kWindowColor(100, 100, 100);
inline const QColor kTitleTextColor(164, 164, 164);
inline const QColor kScrollBarColor(200, 200, 200);
inline const QColor kVersionColor(160, 160, 164);
using look::kBannerColor;
inline const QColor kToolTipColor(0, 255, 255);
inline constexpr int kToolTipHideMs = 8000;

// How long the window system gets to maximise the window before we do it.
inline constexpr int kMaximiseGraceMs = 1000;

inline constexpr int kCoverTimerMs = 3000;
inline constexpr int kSampleOfferMs = 500;

inline constexpr int kProgressPanelTop = 202;
inline constexpr int kBannerTop = 28;
inline constexpr int kCoverTop = 17;

inline const QRect kFocusSinkRect(168, 192, 75, 25);
inline const QRect kVersionBoxRect(792, 546, 68, 54);
inline constexpr int kVersionLabelRight = 66;
inline constexpr int kVersionLabelTop = 26;
inline constexpr int kVersionLabelHeight = 13;
inline const QRect kCoverRect(0, 17, 860, 583);
inline const QRect kCoverImageRect(4, 5, 854, 572);
inline const QRect kBannerRect(0, 28, 430, 38);
inline constexpr int kBannerFontPixels = 29;
inline const QRect kScratchRect(0, 0, 281, 89);
inline const QRect kControlPanelRect(232, 141, 422, 311);
// The pages of the parts' settings, below the playlist, as wide as it; the
// control panel grows once to hold them. Room for the tallest page: the
// phones' switch and queue.
inline const QPoint kPanelPagesTopLeft(6, 305);
inline constexpr int kPanelPagesContentHeight = 108;
inline constexpr int kPanelPagesBottomMargin = 3;

inline constexpr char kRefusal[] = "Este programa ya se está ejecutando.";
inline constexpr char kExitQuestion[] = "¿Desea salir del juego?";
inline constexpr char kExitCaption[] = "Advertencia";
inline constexpr char kScratchInitial[] = "Memo1\r\n";

// The video's own right-click menu.
inline constexpr char kPlayerMenuPlay[] = "Reproducir";
inline constexpr char kPlayerMenuPause[] = "Pausa";
inline constexpr char kPlayerMenuStop[] = "Detener";

} // namespace lirana::layout
