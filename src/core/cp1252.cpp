/*
 * Converts between Windows-1252 bytes and QString one unit at a time, both ways through one
 * 32-entry table for 0x80..0x9F, every other byte being its own code point. Decoding accepts any
 * byte; encoding gives up at the first character without a byte.
 */
#include "core/cp1252.h"

#include <array>

namespace lirana {
namespace {

// Bytes 0x80..0x9F; the five bytes the code page leaves unassigned keep the
// control character of the same number, as the system's own conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
constexpr unsigned char kTableStart = 0x80;
constexpr unsigned char kTableEnd = 0xA0;

std::optional<char> byteOf(char16_t c)
{
    if (c < kTableStart || (c >= kTableEnd && c <= 0xFF))
        return static_cast<char>(c);
    // U+20AC, found at index 0, gives 0x80; U+0178, at index 31, gives 0x9F. U+0080 is not in the
    // table and is refused.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(kTableStart + i);
    return std::nullopt;
}

} // namespace

QString fromCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        // Plain char may be signed, and a negative value would miss the table's range.
        const auto u = static_cast<unsigned char>(b);
        text.append(QChar(u >= kTableStart && u < kTableEnd ? kHighControls[u - kTableStart]
                                                            : char16_t(u)));
    }
    return text;
}

std::optional<QByteArray> toCp1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const auto b = byteOf(c.unicode());
        if (!b)
            return std::nullopt;
        bytes.append(*b);
    }
    return bytes;
}

} // namespace lirana
