#pragma once
// The two one-line setting files: how their bytes become the text the
// scratch buffer holds, and back.

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace lirana {

// A file refused by readWholeFile's limit before anything of it was read.
class FileTooLargeError : public Error {
public:
    using Error::Error;
};

// The whole text of a setting file's bytes. A byte-order mark picks the
// encoding (FF FE, then FE FF, then EF BB BF); without one, valid UTF-8 is
// read as UTF-8 and anything else as Windows-1252. Behind the UTF-8 mark,
// bytes that are not UTF-8 stay escaped as fsname.h does. A lone CR or LF
// becomes CR LF; nothing else changes, trailing line breaks included.
QString decodeSettingText(const QByteArray &bytes);

// Exactly the text, no line break added: Windows-1252 without a mark when
// those bytes read back as the same text, else UTF-8 behind its byte-order
// mark, with a file name's escaped bytes written as the bytes themselves.
// decodeSettingText(encodeSettingText(t)) == t for every t without a lone
// CR or LF.
QByteArray encodeSettingText(const QString &text);

// These throw lirana::Error with a readable text on failure. The path may
// hold escaped bytes (fsname.h). A file larger than limit is refused before
// anything is read; so is anything but a regular file.
QByteArray readWholeFile(const QString &path, qint64 limit);
// At most core::kMaxSettingFileBytes.
QString readSettingFile(const QString &path);
// Replaces the file through a temporary file and a rename; never creates
// the folder it lies in.
void writeSettingFile(const QString &path, const QString &text);

// A setting file's text; nothing when it is missing, or refused as too
// large (then reported, see reportError: no path is that long, the file is
// not ours). Other failures throw as readSettingFile does.
std::optional<QString> readSettingIfThere(const QString &path);

// The text of a setting file of a few bytes (a switch, a number), blanks and
// line breaks at either end aside; nothing for a missing, unreadable or
// longer file, or anything but a regular file. Never throws.
std::optional<QString> readShortSetting(const QString &path, qint64 maxBytes);

// A setting file holding "1" or "0". On only for a file whose text, blanks
// and line breaks at either end aside, is "1": a missing, unreadable, long
// or garbled file means off.
bool readSwitchSetting(const QString &path);
// Saved as writeSettingFile saves; throws the same errors.
void writeSwitchSetting(const QString &path, bool on);

// Normalises line breaks to CR LF.
QString toCrLf(const QString &text);

// Nothing left once characters of code 32 and below are cut from both ends:
// what counts as no text in the scratch buffer and the setting files.
bool isBlank(const QString &text);

} // namespace lirana
