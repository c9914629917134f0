#pragma once
// MP3+G songs: a CD+G graphics file (".cdg") with its sound in the ".mp3"
// of the same name beside it.

#include <QSize>
#include <QString>

namespace lirana {

// Every CD+G picture: 50 × 18 tiles of 6 × 12 pixels.
inline constexpr QSize kCdgPictureSize{300, 216};

// A CD+G stream: 300 packets of 24 bytes a second. A packet draws when
// its command (low 6 bits of its first byte) is the graphics command and
// its instruction (low 6 bits of its second) is one a player acts on:
// presets, tiles, scrolls, colour tables. Every other packet is empty.
inline constexpr int kCdgPacketBytes = 24;
inline constexpr int kCdgPacketRate = 300;
inline constexpr unsigned char kCdgCodeMask = 0x3F;
inline constexpr unsigned char kCdgGraphicsCommand = 0x09;
inline constexpr unsigned char kCdgDrawingInstructions[] = {1, 2, 6, 20, 24, 30, 31, 38};
// A CD+G song whose packets draw nothing this long from its start is taken
// for broken: discs clear and colour their screen in their first packets,
// and songs that open on a blank screen for a few seconds still do that.
inline constexpr int kCdgBlankSeconds = 30;

// Whether the path names CD+G graphics: it ends in ".cdg", in any case.
bool isCdgGraphics(const QString &path);

// The sound of a CD+G file: the file beside it with the same name up to
// the extension, and ".mp3" in any case; the first of ".mp3", ".MP3",
// ".Mp3", ".mP3" that is a regular file. Empty when there is none or the
// path is not a CD+G file. Names are compared as their bytes.
QString soundOfCdg(const QString &cdgPath);

// Whether the CD+G file's packets draw anything in their first
// kCdgBlankSeconds (reads that much of it at most). A file that cannot be
// read says yes: the player finds out for itself.
bool cdgDrawsAtStart(const QString &cdgPath);

} // namespace lirana
