/*
 * Works out the title banner's caption and visibility from the player's URL and the scratch text,
 * and words the key indicator. bannerCaption looks for each sample name in the URL to choose the
 * caption, then for the timer video's name, which alone makes the banner visible. Blank scratch
 * text selects the built-in titles; other text is cut by scratchLines.
 */
#include "playback/titlebanner.h"

#include "core/settingfile.h"
#include "playback/playbackconstants.h"

#include <QLocale>
#include <QRegularExpression>

namespace lirana {

using namespace playback;

const BannerTitles &builtInBannerTitles()
{
    // Filled on the first call and shared afterwards. kSampleVideoCount must not exceed the
    // array's 10 places, as t[i] is not checked.
    static const BannerTitles titles = [] {
        BannerTitles t;
        for (int i = 0; i < kSampleVideoCount; ++i)
            t[i] = QString::fromUtf8(kBuiltInTitles[i]);
        return t;
    }();
    return titles;
}

QStringList scratchLines(const QString &text)
{
    // CR LF stands first so that it counts as one break: "a\r\nb" gives two lines, not three.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A text ending in a line break has no empty line after it.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

static bool urlHolds(const std::function<QString()> &readUrl, const QString &name)
{
    const QLocale locale;
    return locale.toUpper(readUrl()).contains(locale.toUpper(name));
}

BannerState bannerCaption(const QString &scratchText,
                          const std::function<QString()> &readUrl,
                          const BannerTitles &titles)
{
    const bool blank = isBlank(scratchText);
    const QStringList lines = blank ? QStringList() : scratchLines(scratchText);
    BannerState state;
    for (int n = 1; n <= kSampleVideoCount; ++n) {
        const QString name = QString::fromLatin1(kSampleVideoName).arg(n, 2, 10, QLatin1Char('0'));
        // The loop goes on after a match, so if several names fit, the last one sets the caption.
        if (urlHolds(readUrl, name))
            state.caption = blank ? titles.at(n - 1) : lines.value(n);
    }
    if (urlHolds(readUrl, QString::fromLatin1(kTimerVideoName)))
        state.visible = true;
    state.caption += QLatin1Char(' ');
    return state;
}

QString keyShiftCaption(int semitones)
{
    const QString number = semitones > 0 ? QStringLiteral("+%1").arg(semitones)
                                         : QString::number(semitones);
    return QString::fromLatin1(kKeyIndicatorText).arg(number);
}

} // namespace lirana
