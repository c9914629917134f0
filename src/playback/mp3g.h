#pragma once
// MP3+G songs: a CD+G graphics file (".cdg") with its sound in the ".mp3"
// of the same name beside it.

#include <QSize>
#include <QString>

namespace lirana {

// Every CD+G picture: 50 × 18 tiles of 6 × 12 pixels.
inline constexpr QSize kCdgPictureSize{300, 216};

// Whether the path names CD+G graphics: it ends in ".cdg", in any case.
bool isCdgGraphics(const QString &path);

// The sound of a CD+G file: the file beside it with the same name up to
// the extension, and ".mp3" in any case; the first of ".mp3", ".MP3",
// ".Mp3", ".mP3" that is a regular file. Empty when there is none or the
// path is not a CD+G file. Names are compared as their bytes.
QString soundOfCdg(const QString &cdgPath);

} // namespace lirana
