#pragma once
// A plain window holding the real libmpv player on one video path, for
// tests of the player itself.

#include "fixtures.h"
#include "playback/mpvcore.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"

#include <QTest>
#include <gtest/gtest.h>
#include <mpv/client.h>
#include <utility>

namespace lirana::test {

inline const char *pathName(VideoPath p) { return p == VideoPath::OpenGL ? "OpenGL" : "Software"; }

// The player's sound goes to a WAV file (16-bit mono) instead of a device;
// must come before the first item.
inline void soundToWav(MpvVideoPlayer *player, const QString &wav)
{
    mpv_handle *h = player->core().handle();
    const QByteArray file = wav.toUtf8();
    for (const auto &[name, value] :
         {std::pair{"ao-pcm-file", file.constData()}, {"audio-format", "s16"},
          {"audio-channels", "mono"}, {"ao", "pcm"}})
        EXPECT_GE(mpv_set_property_string(h, name, value), 0) << name;
}

struct PlayerWindow {
    explicit PlayerWindow(VideoPath path = videoPathForThisMachine(), QSize size = {320, 240})
    {
        window.resize(size);
        player = new MpvVideoPlayer(path, &window);
        player->setGeometry(QRect(QPoint(), size));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The sound goes to a WAV file: see soundToWav.
    void soundTo(const QString &wav) { soundToWav(player, wav); }
    QWidget window;
    MpvVideoPlayer *player = nullptr;
};

} // namespace lirana::test
