#include "core/settingfile.h"

#include "core/errorreport.h"
#include "core/errors.h"
#include "core/fsname.h"
#include "core/syserror.h"
#include "core/cp1252.h"
#include "core/coreconstants.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Behind the mark, bytes that are not UTF-8 are a file name's own bytes
    // (see encodeSettingText) and stay escaped.
    if (bytes.startsWith(kUtf8Mark))
        return decodeFileName(bytes.sliced(3));
    bool valid = false;
    QString text = decodeWith(QStringConverter::Utf8, bytes, &valid);
    return valid ? text : fromCp1252(bytes);
}

} // namespace

QString decodeSettingText(const QByteArray &bytes)
{
    return toCrLf(decodeBytes(bytes));
}

QByteArray encodeSettingText(const QString &text)
{
    // The 8-bit bytes only when they read back as this very text: "xé©¬" in
    // Windows-1252 is also valid UTF-8, and "ÿþ" at the start is a mark.
    if (auto bytes = toCp1252(text); bytes && decodeSettingText(*bytes) == text)
        return *bytes;
    return QByteArray(kUtf8Mark) + encodeFileName(text);
}

namespace {

// A file descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray readWholeFile(const QString &path, qint64 limit)
{
    const auto cannotOpen = [&path](const QString &why) {
        return Error(QString::fromUtf8(core::kCannotOpenFile).arg(boxFileName(path), why));
    };
    // Non-blocking, so a pipe in the file's place cannot hold the window up.
    const Descriptor in{::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = in.fd;
    if (fd < 0)
        throw cannotOpen(systemErrorText(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpen(QString::fromUtf8(core::kNotAFile));
    if (st.st_size > limit)
        throw FileTooLargeError(QString::fromUtf8(core::kFileTooLarge)
                        .arg(boxFileName(path))
                        .arg(qint64(st.st_size))
                        .arg(limit));
    // One byte more than the limit tells a file that grew meanwhile.
    QByteArray data(qsizetype(std::min<qint64>(st.st_size, limit) + 1), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw cannotOpen(systemErrorText(errno));
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        throw FileTooLargeError(QString::fromUtf8(core::kFileTooLarge)
                        .arg(boxFileName(path))
                        .arg(qint64(got))
                        .arg(limit));
    data.truncate(got);
    return data;
}

QString readSettingFile(const QString &path)
{
    return decodeSettingText(readWholeFile(path, core::kMaxSettingFileBytes));
}

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void writeSettingFile(const QString &path, const QString &text)
{
    const auto cannotCreate = [&path](const QString &why) {
        return Error(QString::fromUtf8(core::kCannotCreateFile).arg(boxFileName(path), why));
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!isDirectory(folder))
        throw cannotCreate(
            QString::fromUtf8(core::kFolderMissing).arg(boxFileName(folder)));
    // Written beside the file under a hidden name, then renamed over it in
    // one step: a crash never leaves half a setting. Our own calls, so the
    // reason of a failure is known and said in Spanish.
    const QByteArray target = encodeFileName(path);
    const QByteArray name = encodeFileName(QFileInfo(path).fileName());
    QByteArray temporary;
    Descriptor out;
    for (int attempt = 0; out.fd < 0; ++attempt) {
        temporary = encodeFileName(folder) + "/." + name + '.'
                    + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        out.fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out.fd < 0 && (errno != EEXIST || attempt >= 8))
            throw cannotCreate(systemErrorText(errno));
    }
    struct Unlink {
        const QByteArray &name;
        bool done = false;
        ~Unlink()
        {
            if (!done)
                ::unlink(name.constData());
        }
    } unlinkLeftover{temporary};
    if (!writeAll(out.fd, encodeSettingText(text)) || ::fsync(out.fd) != 0)
        throw cannotCreate(systemErrorText(errno));
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0)
        throw cannotCreate(systemErrorText(errno));
    unlinkLeftover.done = true;
}

std::optional<QString> readShortSetting(const QString &path, qint64 maxBytes)
{
    // A regular file only: a pipe in its place would hold the start forever.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return decodeSettingText(bytes).trimmed();
}

bool readSwitchSetting(const QString &path)
{
    // Anything longer than a mark, the digit and a few blanks is no switch.
    return readShortSetting(path, core::kSwitchFileMaxBytes) == QLatin1String(core::kSwitchOn);
}

void writeSwitchSetting(const QString &path, bool on)
{
    writeSettingFile(path, QString::fromLatin1(on ? core::kSwitchOn : core::kSwitchOff));
}

std::optional<QString> readSettingIfThere(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return readSettingFile(path);
    } catch (const FileTooLargeError &e) {
        reportError(e.text());
        return std::nullopt;
    }
}

QString toCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= u' '; });
}

} // namespace lirana
