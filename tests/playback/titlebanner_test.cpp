/*
 * Checks how a banner's caption and visibility are derived from a scratch text and a player URL,
 * and which texts count as blank. Each row of the first table goes through bannerCaption with a
 * callback that supplies the URL, and both fields of the returned state are compared. A blank
 * scratch text selects the built-in titles, while any other text supplies its own lines as titles.
 * Two further tests use the callback itself, one to count and vary the reads and one to throw from
 * it.
 */
#include "core/errors.h"
#include "core/settingfile.h"
#include "playback/titlebanner.h"

#include <gtest/gtest.h>

using lirana::bannerCaption;
using lirana::BannerState;

namespace {

const QString kBlank = QStringLiteral(" \r\n\t ");
const QString kInitial = QStringLiteral("Memo1\r\n");
const QString kFolderPath = QStringLiteral("/home/ana/Karaoke");
// Line 0 is never a title; breaks of every kind count; line 4 is empty.
const QString kSeveral = QStringLiteral("cabecera\r\nUno\nDos\rTres\r\n\r\nCinco\r\n");

// Names neither a sample nor the timer video, so it gives the untitled, hidden result.
const QString kPlain = QStringLiteral("file:///m/Tema.mp4");
const QString kSample3 = QStringLiteral("file:///m/fandel-prueba03.mp4");
const QString kSample3Upper = QStringLiteral("FILE:///M/FANDEL-PRUEBA03.MP4");
const QString kSample10Mixed = QStringLiteral("file:///m/Fandel-Prueba10.Mp4");
const QString kSample5 = QStringLiteral("file:///m/fandel-prueba05.mp4");
const QString kTimer = QStringLiteral("file:///m/fandel-timer00.mp4");
// The timer name is a folder here, yet the banner is still expected to show: the match covers the
// whole URL, not just the file name.
const QString kTimerFolder = QStringLiteral("file:///m/fandel-timer00.mp4/otro.mp4");
const QString kTimerFolderSample5 = QStringLiteral("file:///m/FANDEL-TIMER00.MP4/fandel-prueba05.mp4");
const QString kTwoSamples = QStringLiteral("file:///fandel-prueba07.mp4/fandel-prueba02.mp4");
// Sample numbers need two digits, so this name must not match sample 3.
const QString kOneDigit = QStringLiteral("file:///m/fandel-prueba3.mp4");

struct BannerCase {
    QString scratch;
    QString url;
    // Includes the space that follows every title; with no title, that space is the whole caption.
    QString caption;
    bool visible;
};

class BannerCaption : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerCaption, CaptionAndVisibility)
{
    const BannerCase &c = GetParam();
    const BannerState state = bannerCaption(c.scratch, [&c] { return c.url; });
    EXPECT_EQ(state.caption, c.caption) << c.url.toStdString();
    EXPECT_EQ(state.visible, c.visible) << c.url.toStdString();
}

// Titles are indexed from zero, so sample 3 takes index 2. These constants are filled during
// static initialisation, so builtInBannerTitles() must work before main runs.
const QString kTitle3 = lirana::builtInBannerTitles().at(2);
const QString kTitle5 = lirana::builtInBannerTitles().at(4);
const QString kTitle7 = lirana::builtInBannerTitles().at(6);
const QString kTitle10 = lirana::builtInBannerTitles().at(9);

// Caption and visibility are decided independently: the sample 5 file inside the timer folder gets
// title 5 and is also visible.
INSTANTIATE_TEST_SUITE_P(
    UrlsAndScratch, BannerCaption,
    ::testing::Values(
        // blank scratch buffer: the built-in titles
        BannerCase{kBlank, kPlain, " ", false},
        BannerCase{kBlank, kSample3, kTitle3 + " ", false},
        BannerCase{kBlank, kSample3Upper, kTitle3 + " ", false},
        BannerCase{kBlank, kSample10Mixed, kTitle10 + " ", false},
        BannerCase{kBlank, kTimer, " ", true},
        BannerCase{kBlank, kTimerFolder, " ", true},
        BannerCase{kBlank, kTimerFolderSample5, kTitle5 + " ", true},
        BannerCase{kBlank, kTwoSamples, kTitle7 + " ", false}, // the higher number wins
        BannerCase{kBlank, kOneDigit, " ", false},
        BannerCase{QString(), kSample3, kTitle3 + " ", false},
        // the initial text and a one-line folder path: no title lines
        BannerCase{kInitial, kSample3, " ", false},
        BannerCase{kInitial, kTimer, " ", true},
        BannerCase{kFolderPath, kSample10Mixed, " ", false},
        BannerCase{kFolderPath, kTimerFolderSample5, " ", true},
        // several lines: line N titles sample N
        BannerCase{kSeveral, kSample3, "Tres ", false},
        BannerCase{kSeveral, kSample3Upper, "Tres ", false},
        BannerCase{kSeveral, kTimerFolderSample5, "Cinco ", true},
        BannerCase{kSeveral, kTwoSamples, " ", false},     // line 7 is past the end
        BannerCase{kSeveral, kSample10Mixed, " ", false},
        BannerCase{kSeveral, kPlain, " ", false},
        BannerCase{"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk", kSample10Mixed, "k ", false}));

TEST(BannerCaptionUrl, IsReadAnewForEveryName)
{
    // The URL changes between reads: only the reads that see it count.
    int reads = 0;
    const BannerState state = bannerCaption(kBlank, [&reads] {
        ++reads;
        // Read N tests for sample N and read 11 for the timer. Only read 3 sees sample 3, giving
        // its title, and only read 11 sees the timer, giving visibility; a URL cached from the
        // first read would give neither.
        return reads == 3 ? kSample3 : reads == 11 ? kTimer : kPlain;
    });
    EXPECT_EQ(reads, 11);
    EXPECT_EQ(state.caption, kTitle3 + " ");
    EXPECT_TRUE(state.visible);
}

TEST(BannerCaptionUrl, AnErrorReadingTheUrlPassesThrough)
{
    // The explicit return type is needed because a body that only throws would be deduced as void.
    EXPECT_THROW(bannerCaption(kBlank, []() -> QString { throw lirana::Error("sin reproductor"); }),
                 lirana::Error);
}

TEST(BannerTitles, TenShortSpanishTitles)
{
    for (const QString &title : lirana::builtInBannerTitles()) {
        // Empty parts are skipped so that doubled spaces do not count as words; a title of spaces
        // alone gives 0 and fails the lower bound.
        const int words = title.split(' ', Qt::SkipEmptyParts).size();
        EXPECT_GE(words, 1);
        EXPECT_LE(words, 3);
    }
}

struct BlankCase {
    QString text;
    bool blank;
};

class ScratchBlank : public ::testing::TestWithParam<BlankCase> {};

TEST_P(ScratchBlank, OnlyCharactersUpToCode32AreBlank)
{
    EXPECT_EQ(lirana::isBlank(GetParam().text), GetParam().blank);
}

// The no-break space, 0xA0, is above 32 and so not blank, although Qt classes it as a space. Codes
// 0 and 31 are blank, which a plain whitespace test would miss.
INSTANTIATE_TEST_SUITE_P(Texts, ScratchBlank,
                         ::testing::Values(BlankCase{"", true}, BlankCase{" \t\r\n", true},
                                           BlankCase{QString(QChar(0)) + QChar(31) + " ", true},
                                           BlankCase{" x ", false},
                                           BlankCase{QString(QChar(0xA0)), false},
                                           BlankCase{"Memo1\r\n", false}));

} // namespace
