/*
 * Turns the bytes of small text files into strings and back, and does the file access around that.
 * Reading goes from raw bytes through decoding to CR LF line breaks; writing encodes the text and
 * then replaces the file in one step. The on/off switch shares the decoder and the writer, but
 * reading it answers false where readSettingFile would throw.
 */
#include "settings/settingfile.h"

#include "app/controls.h"
#include "app/errors.h"
#include "settings/cp1252.h"
#include "settings/settingsconstants.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace lirana {
namespace {

constexpr char kUtf16LeMark[] = "\xFF\xFE";
constexpr char kUtf16BeMark[] = "\xFE\xFF";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Stateless, so a sequence cut off at the end counts as an error; the mark,
// if any, is already gone and a second one is text.
constexpr auto kDecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *ok = nullptr)
{
    QStringDecoder decoder(encoding, kDecoderFlags);
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

QString decodeBytes(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf16LeMark))
        return decodeWith(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith(kUtf16BeMark))
        return decodeWith(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith(kUtf8Mark))
        return decodeWith(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    // Without a mark, UTF-8 is tried first and a single error rejects it for the whole text: a
    // lone byte E9 is not valid UTF-8, so it is read as é.
    bool valid = false;
    QString text = decodeWith(QStringConverter::Utf8, bytes, &valid);
    return valid ? text : fromCp1252(bytes);
}

} // namespace

QString decodeSettingText(const QByteArray &bytes)
{
    // Line breaks are unified after decoding, because in UTF-16 a CR or LF takes two bytes.
    return toCrLf(decodeBytes(bytes));
}

QByteArray encodeSettingText(const QString &text)
{
    if (auto bytes = toCp1252(text))
        return *bytes;
    return QByteArray(kUtf8Mark) + text.toUtf8();
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QString::fromLatin1(settings::kCannotOpenFile).arg(path, file.errorString()));
    return file.readAll();
}

QString readSettingFile(const QString &path)
{
    return decodeSettingText(readWholeFile(path));
}

void writeSettingFile(const QString &path, const QString &text)
{
    // Checked before opening, so that a missing folder is named in the message instead of the
    // system's error text.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw Error(QString::fromLatin1(settings::kCannotCreateFile)
                        .arg(path, QString::fromLatin1(settings::kFolderMissing).arg(
                                       folder)));
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The result needs no check here: QSaveFile remembers a failed write, and commit then
        // returns false and leaves the old file as it was.
        file.write(encodeSettingText(text));
        if (file.commit())
            return;
    }
    throw Error(QString::fromLatin1(settings::kCannotCreateFile).arg(path, file.errorString()));
}

bool readSwitchSetting(const QString &path)
{
    // A regular file only: a pipe in its place would hold the start forever.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Anything longer than a mark, the digit and a few blanks is no switch.
    const QByteArray bytes = file.read(settings::kSwitchFileMaxBytes + 1);
    // One byte past the limit was asked for, so a longer file shows by its size without being read
    // whole.
    if (bytes.size() > settings::kSwitchFileMaxBytes)
        return false;
    return decodeSettingText(bytes).trimmed() == QLatin1String(settings::kSwitchOn);
}

void writeSwitchSetting(const QString &path, bool on)
{
    writeSettingFile(path, QString::fromLatin1(on ? settings::kSwitchOn : settings::kSwitchOff));
}

} // namespace lirana
