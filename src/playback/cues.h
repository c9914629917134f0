#pragma once
// The cue files: where they live, their names, and the hidden list they fill.

#include "core/programfolders.h"

#include <QRect>
#include <QStringList>

namespace lirana::cues {

inline constexpr char kFolder[] = "Sonidos/";   // shipped beside the executable
// In list order: the points cue, then the three error cues.
inline constexpr const char *kFiles[] = {"puntos.ogg", "error1.ogg", "error2.ogg", "error3.ogg"};
inline constexpr int kPointsCue = 0;
inline constexpr int kFirstErrorCue = 1;
inline constexpr int kLastErrorCue = 3;
inline const QRect kListRect(63, 379, 346, 97);

// Full paths of the cue files, in list order, up to the first one missing;
// each is the user's own when their folder has it (ProgramFolders::resource).
QStringList cueFiles(const ProgramFolders &folders);
inline QStringList cueFiles(const QString &programFolder) { return cueFiles({programFolder, programFolder}); }

} // namespace lirana::cues
