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
// The height of the host's window, where the room's banners and notices
// have the sizes they are made with; a taller window scales them.
inline constexpr int kRoomHeight = 600;

} // namespace lirana::look
