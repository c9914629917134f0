// Zipped songs in the playlist: a good one plays from the scratch folder, a
// hostile one plays nothing and the playlist goes on. The player is a fake
// that records what it is asked; the zips are made by hostile_zips.py.

#include "core/errorreport.h"
#include "widgets/speedbutton.h"
#include "playback/filelistbox.h"
#include "playback/soundpart.h"
#include "widgets/controls.h"

#include "fixtures.h"
#include "zipfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

class ZipWindow : public ::testing::Test {
public:
    // The media folder holds a.mp4, b.zip (a copy of the zip named) and c.mp4.
    void start(const char *zip)
    {
        makeMp4(media("a.mp4"));
        makeMp4(media("c.mp4"));
        ASSERT_TRUE(QFile::copy(testZip(zip), media("b.zip")));
        fx.restart();
        ASSERT_EQ(form().FileListBox1->playlist().entries(), QStringList({"a.mp4", "b.zip", "c.mp4"}));
    }

    TForm1 &form() { return *fx.form; }
    QString media(const QString &name) const { return fx.folder.media() + "/" + name; }
    QString scratch() const { return fx.folder.path() + "lirana-canciones"; }
    void next() { guarded([this] { form().SpeedButton1->click(); }); }

    FormFixture fx{true, false};
};

struct HostileCase {
    const char *zip;
    const char *reason = nullptr;  // what the room is told, where it matters
};

class HostileZipInTheList : public ZipWindow, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileZipInTheList, PlaysNothingWritesNothingAndNextGoesOn)
{
    start(GetParam().zip);
    const QStringList programFolder = namesIn(fx.folder.path());
    next();
    ASSERT_EQ(fx.player->played, QStringList({media("a.mp4")}));
    fx.player->calls.clear();
    next();
    // Refused off the window's thread: the song before it stops, and the
    // reason shows where the key does, never in a box.
    ASSERT_SOON(fx.player->calls.contains("stop"));
    EXPECT_EQ(fx.player->played, QStringList({media("a.mp4")}));
    const QString said = form().sound->PanelTono->caption();
    EXPECT_TRUE(form().sound->PanelTono->isVisibleTo(&form()));
    EXPECT_TRUE(said.startsWith(QString::fromUtf8("No se puede abrir «b.zip»: ")) && said.endsWith('.'))
        << said.toStdString();
    if (GetParam().reason) {
        EXPECT_EQ(said, QString::fromUtf8("No se puede abrir «b.zip»: %1.").arg(QString::fromUtf8(GetParam().reason)));
    }
    EXPECT_TRUE(fx.dialogs->shown.isEmpty());
    EXPECT_TRUE(namesIn(scratch()).isEmpty()) << namesIn(scratch()).join(", ").toStdString();
    QStringList now = namesIn(fx.folder.path());
    now.removeAll("lirana-canciones");
    EXPECT_EQ(now, programFolder) << "nothing written beside the scratch folder";
    EXPECT_TRUE(QFile::exists("/lirana-zip-test-abs.mp4") == false);
    next();
    EXPECT_EQ(fx.player->played.constLast(), media("c.mp4"));
}

INSTANTIATE_TEST_SUITE_P(
    Zips, HostileZipInTheList,
    ::testing::Values(HostileCase{"dotdot.zip"}, HostileCase{"absolute.zip"}, HostileCase{"symlink.zip"},
                      HostileCase{"bomb-10g.zip"}, HostileCase{"bomb-lying.zip"},
                      HostileCase{"encrypted-traditional.zip"}, HostileCase{"two-pairs.zip", "contiene más de una canción"},
                      HostileCase{"ten-thousand.zip"}, HostileCase{"text.zip"}),
    [](const auto &param) {
        std::string name = param.param.zip;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(ZipWindow, AGoodZipPlaysFromTheScratchFolderWhichEmptiesForTheNextSong)
{
    start("pair.zip");
    next();
    next();
    ASSERT_SOON(fx.player->played.size() == 2);
    EXPECT_EQ(fx.player->played.constLast(), scratch() + "/Tema 1.cdg");
    EXPECT_EQ(namesIn(scratch()), QStringList({"Tema 1.cdg", "Tema 1.mp3"}));
    EXPECT_EQ(QFileInfo(scratch()).permissions() & 0x0077, 0) << "closed to others";
    next();
    EXPECT_EQ(fx.player->played.constLast(), media("c.mp4"));
    EXPECT_SOON(namesIn(scratch()).isEmpty());

    // "r" on the zip plays it too; the window going away removes the folder.
    form().FileListBox1->setItemIndex(1);
    guarded([this] { form().SpeedButton11->click(); });
    ASSERT_SOON(fx.player->played.size() == 4);
    fx.form.reset();
    EXPECT_FALSE(QFileInfo::exists(scratch()));
}

TEST_F(ZipWindow, AFolderLeftByACrashIsRemovedAtStart)
{
    ASSERT_TRUE(makePrivateFolder(scratch()));
    touch(scratch() + "/viejo.mp4");
    start("video.zip");
    EXPECT_FALSE(QFileInfo::exists(scratch()));
}

} // namespace
