#pragma once
// The cue files: where they live, their names, and the hidden list they fill.

#include <QRect>
#include <QStringList>

namespace lirana::cues {

inline constexpr char kFolder[] = "Sonidos/";   // beside the executable
// In list order: the points cue, then the three error cues.
inline constexpr const char *kFiles[] = {"puntos.ogg", "error1.ogg", "error2.ogg", "error3.ogg"};
inline constexpr int kPointsCue = 0;
inline constexpr int kFirstErrorCue = 1;
inline constexpr int kLastErrorCue = 3;
inline const QRect kListRect(63, 379, 346, 97);

// Full paths of the cue files under programFolder, in list order, up to the
// first one missing.
QStringList cueFiles(const QString &programFolder);

} // namespace lirana::cues
