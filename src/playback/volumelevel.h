#pragma once
// The songs' volume level as the window handles it: its bounds, what the
// indicator says, and the text of its setting file.

#include <QString>

namespace lirana {

// A level kept within 0 to 100 percent.
int clampVolume(int percent);

// The indicator's text: "Volumen 80%", or "Silencio" while muted.
QString volumeCaption(int percent, bool muted);

// The level a setting file's text holds: a whole number from 0 to 100,
// blanks and line breaks around it aside. Anything else (a number out of
// range included) is no level the program wrote, and the songs play at full
// volume, as they did before the level was kept (or fallback, where another
// level is the default).
int volumeOfSettingText(const QString &text, int fallback = 100);

} // namespace lirana
