#pragma once
// The look every part of the window shares: the typeface and the colours of
// the banners over the video and of the control panel's captions.

#include <QColor>

namespace lirana::look {

inline constexpr char kFontFamily[] = "Tahoma";
// The dark blue behind the white captions over the video.
inline const QColor kBannerColor(0, 14, 28);
// The control panel's captions: silver, bold.
inline const QColor kLabelColor(192, 192, 192);
inline constexpr int kLabelFontPixels = 13;

} // namespace lirana::look
