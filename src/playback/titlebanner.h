#pragma once
// What the title banner shows for the video the player holds: a caption for
// the numbered sample videos, and the banner itself only for the timer video.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace lirana {

using BannerTitles = std::array<QString, 10>;

// The titles of the numbered sample videos when the scratch buffer is blank.
const BannerTitles &builtInBannerTitles();

struct BannerState {
    QString caption;
    bool visible = false;
};

// scratchText is the scratch buffer's whole text; its line N titles sample
// video N when the text is not blank. readUrl is called once per name test,
// and what it throws passes through.
BannerState bannerCaption(const QString &scratchText,
                          const std::function<QString()> &readUrl,
                          const BannerTitles &titles = builtInBannerTitles());

// Lines split at CR LF, CR or LF only (no wrapping at the box's width).
QStringList scratchLines(const QString &text);

// The key indicator's text for a shift in semitones: "Tono +2", "Tono -1",
// "Tono 0".
QString keyShiftCaption(int semitones);

} // namespace lirana
