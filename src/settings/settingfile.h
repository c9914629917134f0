#pragma once
// The two one-line setting files: how their bytes become the text the
// scratch buffer holds, and back.

#include <QByteArray>
#include <QString>

namespace lirana {

// The whole text of a setting file's bytes. A byte-order mark picks the
// encoding (FF FE, then FE FF, then EF BB BF); without one, valid UTF-8 is
// read as UTF-8 and anything else as Windows-1252. A lone CR or LF becomes
// CR LF; nothing else changes, trailing line breaks included.
QString decodeSettingText(const QByteArray &bytes);

// Exactly the text, no line break added: Windows-1252 without a mark when
// every character fits, else UTF-8 behind its byte-order mark so that no
// character is lost.
QByteArray encodeSettingText(const QString &text);

// These throw lirana::Error with a readable text on failure.
QByteArray readWholeFile(const QString &path);
QString readSettingFile(const QString &path);
// Replaces the file through a temporary file and a rename; never creates
// the folder it lies in.
void writeSettingFile(const QString &path, const QString &text);

// A setting file holding "1" or "0". On only for a file whose text, blanks
// and line breaks at either end aside, is "1": a missing, unreadable, long
// or garbled file means off.
bool readSwitchSetting(const QString &path);
// Saved as writeSettingFile saves; throws the same errors.
void writeSwitchSetting(const QString &path, bool on);

} // namespace lirana
