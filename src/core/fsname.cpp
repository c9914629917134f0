#include "core/fsname.h"

#include <QDir>

#include <sys/stat.h>

namespace lirana {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// An escape is a lone low surrogate in the byte range: the same code unit
// after a high surrogate is half of a real character (U+3BCBF ends in DCBF).
bool isEscape(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    return c >= 0xDC80 && c <= 0xDCFF && !(i > 0 && text.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence at s[i], or 0 when none starts there.
int validSequence(const unsigned char *s, qsizetype i, qsizetype n)
{
    const unsigned char b = s[i];
    if (b < 0x80)
        return 1;
    int len;
    unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;   // overlong
        if (b == 0xED) hi = 0x9F;   // UTF-16 surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;   // overlong
        if (b == 0xF4) hi = 0x8F;   // above U+10FFFF
    } else {
        return 0;
    }
    if (i + len > n)
        return 0;
    if (s[i + 1] < lo || s[i + 1] > hi)
        return 0;
    for (int k = 2; k < len; ++k)
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
    return len;
}

bool statIs(const QString &path, mode_t type)
{
    struct stat st;
    return ::stat(encodeFileName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

} // namespace

QString decodeFileName(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const int len = validSequence(s, i, n);
        if (len == 0) {
            out.append(QChar(char16_t(kEscapeBase + s[i])));
            ++i;
        } else {
            // Decoded here, not by fromUtf8, which would drop a byte-order
            // mark: a name may start with those bytes.
            char32_t code = len == 1 ? s[i] : s[i] & (0x7F >> len);
            for (int k = 1; k < len; ++k)
                code = (code << 6) | (s[i + k] & 0x3F);
            out.append(QChar::fromUcs4(code));
            i += len;
        }
    }
    return out;
}

QByteArray encodeFileName(const QString &name)
{
    if (!hasEscapedBytes(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype run = 0;  // start of the plain text not yet written
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscape(name, i))
            continue;
        out.append(QStringView(name).mid(run, i - run).toUtf8());
        out.append(char(name.at(i).unicode() - kEscapeBase));
        run = i + 1;
    }
    out.append(QStringView(name).mid(run).toUtf8());
    return out;
}

namespace {
// The marks that make the text after them run the other way: "\u202Eevil.mp4"
// would show as "4pm.live", in the list and on every screen.
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}
} // namespace

QString displayFileName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscape(name, i) || isDirectionMark(name.at(i)))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

QString boxFileName(const QString &name)
{
    QString shown = displayFileName(name);
    const bool cut = shown.size() > kMaxBoxPathChars;
    if (cut) {
        qsizetype end = kMaxBoxPathChars;
        if (shown.at(end - 1).isHighSurrogate())
            --end;  // never half a character
        shown.truncate(end);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        const auto kind = c.category();
        const bool pairHalf = (c.isHighSurrogate() && i + 1 < shown.size()
                               && shown.at(i + 1).isLowSurrogate())
                              || (c.isLowSurrogate() && i > 0 && shown.at(i - 1).isHighSurrogate());
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line
            || kind == QChar::Separator_Paragraph || (c.isSurrogate() && !pairHalf))
            shown[i] = QChar::ReplacementCharacter;
    }
    if (cut)
        shown += QChar(0x2026);
    return shown;
}

bool hasEscapedBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscape(name, i))
            return true;
    return false;
}

bool isRegularFile(const QString &path)
{
    return statIs(path, S_IFREG);
}

bool isDirectory(const QString &path)
{
    return statIs(path, S_IFDIR);
}

QString absoluteFrom(const QString &path, const QString &base)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : base + QLatin1Char('/') + path);
}

} // namespace lirana
