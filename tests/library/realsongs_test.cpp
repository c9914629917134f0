// The window with the real libmpv player going through a folder of every
// kind of song: an MP3+G pair, the same zipped, a broken zip and videos in
// other containers. What shows in the video area is the colour each song's
// picture was made in.

#include "core/errorreport.h"
#include "widgets/speedbutton.h"
#include "playback/filelistbox.h"

#include "../playback/realform.h"
#include "cdgwriter.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// Zips files under their own names with Python's zipfile, stored: a CD+G
// screen drawn once and then silent packets would deflate far beyond the
// ratio a zip may unpack to.
bool zipFiles(const QString &zip, const QStringList &files)
{
    QStringList args = {QStringLiteral("-c"),
                        QStringLiteral("import os, sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                                       "    for f in sys.argv[2:]: z.write(f, os.path.basename(f))\n"),
                        zip};
    args += files;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    return python.waitForFinished(30000) && python.exitCode() == 0;
}

// The share of the video area's pixels within a few levels of the colour.
double shareOf(const QImage &shot, const QColor &c)
{
    int near = 0, all = 0;
    for (int y = 40; y < shot.height() - 40; y += 7)
        for (int x = 40; x < shot.width() - 40; x += 7) {
            const QRgb p = shot.pixel(x, y);
            ++all;
            if (std::abs(qRed(p) - c.red()) <= 8 && std::abs(qGreen(p) - c.green()) <= 8
                && std::abs(qBlue(p) - c.blue()) <= 8)
                ++near;
        }
    return all ? double(near) / all : 0;
}

TEST(RealSongs, EveryKindOfSongShowsItsOwnPictureAndABrokenZipIsPassedBy)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    RealForm f({}, 0);
    const QString media = f.folder.media() + "/";
    const QString work = f.folder.path() + "hechura/";
    ASSERT_TRUE(QDir().mkpath(work));
    const QColor orange = cdgShown(QColor(0xff, 0x88, 0x00));
    const QColor green = cdgShown(QColor(0x00, 0xcc, 0x44));
    // a: a pair; b: a zipped pair; c: a zip with no song; d: a Matroska video.
    ASSERT_TRUE(saveCdg(media + "a.cdg", cdgScreen(20, {orange})));
    makeMp3(media + "a.mp3", 20);
    ASSERT_TRUE(saveCdg(work + "Tema verde.cdg", cdgScreen(20, {green})));
    makeMp3(work + "Tema verde.mp3", 20);
    ASSERT_TRUE(zipFiles(media + "b.zip", {work + "Tema verde.cdg", work + "Tema verde.mp3"}));
    QFile readme(work + "leame.txt");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("sin canciones");
    readme.close();
    ASSERT_TRUE(zipFiles(media + "c.zip", {work + "leame.txt"}));
    makeVideo(media + "d.mkv", QStringLiteral("mkv"), 20);
    f.form->refreshPlaylist();
    ASSERT_SOON(f.form->FileListBox1->playlist().entries()
                == QStringList({"a.cdg", "b.zip", "c.zip", "d.mkv"}));

    TForm1 &w = *f.form;
    QWidget *video = w.WindowsMediaPlayer1->widget();
    auto next = [&w] { guarded([&w] { w.SpeedButton1->click(); }); };
    auto shows = [&](const QColor &c) {
        return QTest::qWaitFor([&] { return shareOf(video->grab().toImage(), c) > 0.5; }, 20000);
    };

    next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Panel2->isVisible(); }, 10000)) << "the cover lifts";
    EXPECT_TRUE(shows(orange)) << "the pair";
    next();
    EXPECT_TRUE(shows(green)) << "the zipped pair";
    EXPECT_TRUE(f.advancesSoon());
    next();
    // Nothing to play in it: the video area goes black.
    EXPECT_TRUE(shows(Qt::black)) << "the zip with no song";
    next();
    EXPECT_TRUE(f.advancesSoon()) << "the video after it";
    EXPECT_EQ(f.mpv->url(), media + "d.mkv");
}

} // namespace
