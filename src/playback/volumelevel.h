#pragma once
// The songs' volume level and the other sound settings as the window
// handles them: their bounds, what the indicator says, and the text of
// their setting files.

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

// The indicator's text for a tempo: "Tempo 90%".
QString tempoCaption(int percent);
// The indicator's text for a guide voice: "Voz: original", "Voz: izquierda",
// "Voz: derecha", "Voz: pista 2".
QString voiceCaption(int voice);

// The sound's delay a setting file's text holds, in milliseconds: a whole
// number from -500 to 500 (a minus sign allowed), blanks around it aside;
// anything else is no delay.
int audioDelayOfSettingText(const QString &text);

} // namespace lirana
