// Faults the fuzz targets under fuzz/ found, kept as cases of their own.

#include "core/settingfile.h"

#include <gtest/gtest.h>

using namespace lirana;

// Texts that fit Windows-1252 but whose Windows-1252 bytes read as something
// else: a byte-order mark, or valid UTF-8. A save must still read back as it
// was written (fuzz/corpus/settingtext/utf16-mark-lookalike and
// cp1252-looks-like-utf8).
TEST(SettingTextFound, TextsWhoseCp1252BytesLookLikeAnotherEncodingComeBackEqual)
{
    const char *const texts[] = {
        "\xC3\xBF\xC3\xBE",         // "ÿþ": FF FE, the UTF-16LE mark
        "\xC3\xBE\xC3\xBFx",        // "þÿx": FE FF, the UTF-16BE mark
        "\xC3\xAF\xC2\xBB\xC2\xBFx", // "ï»¿x": EF BB BF, the UTF-8 mark
        "/m\xC3\x83\xC2\xA9sica",   // "/mÃ©sica": C3 A9, valid UTF-8 for "é"
    };
    for (const char *utf8 : texts) {
        const QString text = QString::fromUtf8(utf8);
        EXPECT_EQ(decodeSettingText(encodeSettingText(text)), text) << utf8;
    }
}
