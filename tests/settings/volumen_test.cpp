// "Volumen parejo" on the control panel: the check box, its setting file
// and the player, through the main window on a temporary program folder.

#include "fixtures.h"
#include "playback/soundpart.h"
#include "widgets/panelpages.h"
#include "playback/filelistbox.h"
#include "core/settingfile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lirana;
using namespace lirana::test;

namespace {

QString volumeFile(const FormFixture &f) { return f.folder.file(QStringLiteral("Config/Volumen.txt")); }

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Matched as whole strings against the fake player's call log, so name, blank and argument must be
// spelled as the log has them.
const QString kOn = QStringLiteral("setLoudnessNormalisation 1");
const QString kOff = QStringLiteral("setLoudnessNormalisation 0");

} // namespace

// Goes off, on, restart, off, restart, and reads the file straight after each click, so a save put
// off until closing would fail here. The last check for kOn needs a call log that begins empty at
// a restart, since the run before had logged it.
TEST(Volumen, OffAtFirstStartThenSavedAtOnceAndBackAtTheNextStart)
{
    FormFixture f;
    QCheckBox *box = f.form->sound->CheckBoxVolumen;
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(f.player->calls.contains(kOn));
    EXPECT_EQ(box->text(), QStringLiteral("Volumen parejo"));

    // On a page below the existing controls, inside the panel.
    f.form->Panel5->show();
    lirana::showPageOf(box);
    const QRect onPanel(box->mapTo(f.form->Panel5, QPoint()), box->size());
    EXPECT_GE(onPanel.y(), f.form->FileListBox1->geometry().bottom());
    EXPECT_TRUE(f.form->Panel5->rect().contains(onPanel));
    // childAt finds only visible children, so the panel and the box's page have to be shown first.
    // It also proves that no other widget covers the centre.
    EXPECT_EQ(f.form->Panel5->childAt(onPanel.center()), box);

    // Clicks near the left edge, because a check box answers on its mark and text, not on the
    // blank width beside them, where the centre may fall.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(contents(volumeFile(f)), QByteArray("1"));
    EXPECT_EQ(f.player->calls.last(), kOn);
    EXPECT_EQ(QApplication::focusWidget(), f.form->Button1) << "the box takes no focus";

    f.restart();
    EXPECT_TRUE(f.form->sound->CheckBoxVolumen->isChecked());
    EXPECT_TRUE(f.player->calls.contains(kOn)) << "applied at start";

    f.form->Panel5->show();
    box = f.form->sound->CheckBoxVolumen;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(contents(volumeFile(f)), QByteArray("0"));
    EXPECT_EQ(f.player->calls.last(), kOff);
    f.restart();
    EXPECT_FALSE(f.form->sound->CheckBoxVolumen->isChecked());
    EXPECT_FALSE(f.player->calls.contains(kOn));
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
}

TEST(Volumen, OnlyAOneInTheFileTurnsItOn)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool on;
    };
    // Blanks around the 1 are allowed, yet a 1 with 4096 blanks behind it counts as off, so the
    // length matters before any trimming. The split literal keeps the hex escape from swallowing
    // the digit 1, and the UTF-16 row states its length of 4 because it holds a zero byte.
    const Case cases[] = {
        {"1", "1", true},
        {"0", "0", false},
        {"1 with a line break", "1\r\n", true},
        {"1 between blanks", " 1 ", true},
        {"1 behind a UTF-8 mark", "\xEF\xBB\xBF" "1", true},
        {"1 in UTF-16", QByteArray("\xFF\xFE" "1\0", 4), true},
        {"empty", "", false},
        {"11", "11", false},
        {"yes", "s\xED", false},
        {"garbage", "\x01\x02\xFF\xFE\x80", false},
        {"a 1 followed by much more", "1" + QByteArray(4096, ' '), false},
        {"a megabyte of ones", QByteArray(1 << 20, '1'), false},
    };
    for (const Case &c : cases) {
        FormFixture f(true, false);
        QFile file(volumeFile(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes out what QFile still buffers; the restart has to find the whole content.
        file.close();
        f.restart();
        EXPECT_EQ(f.form->sound->CheckBoxVolumen->isChecked(), c.on) << c.what;
        EXPECT_EQ(f.player->calls.contains(kOn), c.on) << c.what;
        EXPECT_TRUE(f.dialogs->errors().isEmpty()) << c.what;
    }
}

// A start that did a blocking read on the pipe would hang this test, not fail it. mkfifo makes no
// parent folders, so Config must be there already.
TEST(Volumen, AFolderOrAPipeInThePlaceOfTheFileMeansOff)
{
    const std::pair<const char *, std::function<bool(const QString &)>> cases[] = {
        {"a folder", [](const QString &p) { return QDir().mkpath(p); }},
        // Nobody ever writes into it: reading it would wait for good.
        {"a pipe", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    };
    for (const auto &[what, make] : cases) {
        FormFixture f(true, false);
        ASSERT_TRUE(make(volumeFile(f))) << what;
        f.restart();
        EXPECT_FALSE(f.form->sound->CheckBoxVolumen->isChecked()) << what;
        EXPECT_TRUE(f.dialogs->errors().isEmpty()) << what;
    }
}

TEST(Volumen, ASaveThatFailsIsReportedAndTheStartStillRuns)
{
    FormFixture f;
    // Without the folder the file cannot be created: the click must bring exactly one error, and
    // the save must not make the folder anew.
    ASSERT_TRUE(QDir(f.folder.file(QStringLiteral("Config"))).removeRecursively());
    f.form->Panel5->show();
    QCheckBox *box = f.form->sound->CheckBoxVolumen;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(f.dialogs->errors().size(), 1);
    EXPECT_FALSE(QFile::exists(volumeFile(f)));
    f.restart();
    EXPECT_FALSE(f.form->sound->CheckBoxVolumen->isChecked());
    EXPECT_FALSE(f.form->Edit22->text().isEmpty()) << "the rest of the start-up loading ran";
}

TEST(Volumen, APlayerThatRefusesAtStartDoesNotStopTheStart)
{
    FormFixture f(true, false);
    writeSwitchSetting(volumeFile(f), true);
    // The fake fails once it exists; the start-up loading runs at show.
    f.restart(false);
    // Has to come before showFirst, or the start-up call would already have succeeded. The box
    // must still follow the file, not the player's answer.
    f.player->failing.insert(QStringLiteral("setLoudnessNormalisation"));
    f.form->showFirst();
    EXPECT_TRUE(f.form->sound->CheckBoxVolumen->isChecked());
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
    EXPECT_EQ(f.form->Edit22->text(), f.folder.media());
}
