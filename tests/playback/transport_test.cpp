// The transport commands on the main window, with a fake player that records
// what it is asked and real files in a temporary program folder.

#include "widgets/controls.h"
#include "core/errorreport.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"
#include "playback/filelistbox.h"

#include "fixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

// A click as the operator makes it: what escapes goes to the error report.
void press(lirana::SpeedButton *button)
{
    lirana::guarded([button] { button->click(); });
}

// ")" is below "." in code order, so the report adds no full stop.
const QString kNoSelectionReport = QStringLiteral("List index out of bounds (-1)");

bool waitFor(const std::function<bool()> &condition, int ms = 15000)
{
    return QTest::qWaitFor(condition, ms);
}

// The window started on a media folder holding a.mp4, b.mp4 and c.mp4.
class Transport : public ::testing::Test {
public:
    void SetUp() override
    {
        for (const char *name : {"b.mp4", "c.mp4", "a.mp4"})
            makeMp4(media(name));
        fx.restart(); // the playlist reads the media folder as the window is built
    }

    TForm1 &form() { return *fx.form; }
    QString media(const QString &name = QString()) const
    {
        return name.isEmpty() ? fx.folder.media() : fx.folder.media() + "/" + name;
    }
    int selection() { return form().FileListBox1->ItemIndex(); }
    bool coverTimerRuns() { return form().Timer3->isActive(); }

    void next() { press(form().SpeedButton1); }
    void previous() { press(form().SpeedButton2); }
    void pause() { press(form().SpeedButton5); }
    // A pause press, the player call it made and the flag after it.
    void pauseExpecting(const char *call, bool paused)
    {
        pause();
        EXPECT_EQ(fx.player->calls.constLast(), call);
        EXPECT_EQ(form().Pausado, paused);
    }
    void jump(lirana::SpeedButton *digit) { press(digit); }
    void setFolderText(const QString &text) { form().Edit22->setText(text); }
    void deleteEntry(const QString &name) { ASSERT_TRUE(QFile::remove(media(name))); }

    // A folder beside the media folder holding the names given.
    QString makeFolder(const QString &name, const QStringList &entries)
    {
        const QString path = fx.folder.path() + name;
        EXPECT_TRUE(QDir().mkpath(path));
        for (const QString &entry : entries)
            makeMp4(path + "/" + entry);
        return path;
    }

    FormFixture fx{true, true};
};

TEST_F(Transport, NextAtStartPlaysTheFirstEntryAndTheCoverLiftsThreeSecondsLater)
{
    EXPECT_EQ(selection(), -1);
    fx.player->setFocus(); // the focus is somewhere else than the focus sink
    next();
    EXPECT_TRUE(fx.player->calls.contains("setUrl file://" + media("a.mp4")));
    EXPECT_EQ(fx.player->played, QStringList{media("a.mp4")});
    EXPECT_EQ(selection(), 0);
    // Not yet: the cover stays for the first seconds of the song.
    EXPECT_TRUE(coverTimerRuns());
    EXPECT_TRUE(form().Panel2->isVisible());
    EXPECT_TRUE(form().Panel17->isVisible());

    ASSERT_TRUE(waitFor([&] { return !form().Panel2->isVisible(); }));
    EXPECT_FALSE(form().Panel17->isVisible());
    EXPECT_FALSE(coverTimerRuns());
    EXPECT_TRUE(waitFor([&] { return form().Button1->hasFocus(); }));
    EXPECT_TRUE(fx.dialogs->errors().isEmpty());
}

TEST_F(Transport, SecondNextWithinTheDelayDoesNotPutTheCoverLiftOff)
{
    QSignalSpy ticks(form().Timer3, &QTimer::timeout);
    next();
    QTest::qWait(1000);
    const int left = form().Timer3->remainingTime();
    next();
    // A restart would have put the full three seconds back.
    EXPECT_LE(form().Timer3->remainingTime(), left);
    EXPECT_EQ(fx.player->played, QStringList({media("a.mp4"), media("b.mp4")}));

    ASSERT_TRUE(waitFor([&] { return !form().Panel2->isVisible(); }));
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_FALSE(coverTimerRuns());
}

struct FailureCase {
    const char *what;
    std::function<void(Transport &)> arrange;
    std::function<void(Transport &)> act;
    QStringList played;  // entries started by the act
    int selection;       // after the act
    bool urlAssigned;    // whether the act handed the player a URL
    bool coverTimerRuns; // after the act
};

class TransportFailure : public Transport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransportFailure, WhatPlaysWhatIsSelectedWhetherTheCoverTimerRuns)
{
    const FailureCase &c = GetParam();
    c.arrange(*this);
    form().Timer3->stop();
    const int callsBefore = fx.player->calls.size();
    const int playedBefore = fx.player->played.size();

    c.act(*this);

    QStringList played;
    for (const QString &path : fx.player->played.mid(playedBefore))
        played << QFileInfo(path).fileName();
    const QStringList calls = fx.player->calls.mid(callsBefore);
    const bool assigned = std::any_of(calls.begin(), calls.end(),
                                      [](const QString &call) { return call.startsWith("setUrl "); });
    EXPECT_EQ(played, c.played) << c.what;
    EXPECT_EQ(selection(), c.selection) << c.what;
    EXPECT_EQ(assigned, c.urlAssigned) << c.what;
    EXPECT_EQ(coverTimerRuns(), c.coverTimerRuns) << c.what;
    // Next and Previous report nothing, whatever went wrong.
    EXPECT_TRUE(fx.dialogs->errors().isEmpty()) << c.what;
}

void nothing(Transport &) {}
void next(Transport &t) { t.next(); }
void previous(Transport &t) { t.previous(); }
template <int N> void nextTimes(Transport &t)
{
    for (int i = 0; i < N; ++i)
        t.next();
}
void onEmptyFolder(Transport &t) { t.setFolderText(t.makeFolder("vacia", {})); }
void folderDeletedAfterTwoNext(Transport &t)
{
    t.setFolderText(t.media());
    nextTimes<2>(t);
    ASSERT_TRUE(QDir(t.media()).removeRecursively());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportFailure,
    ::testing::Values(
        FailureCase{"Previous on the first entry", next, previous, {}, -1, false, true},
        FailureCase{"Previous with nothing selected",
                    [](Transport &w) { w.next(); w.previous(); }, previous, {}, -1, false, true},
        FailureCase{"Next after stepping back off the list plays the first",
                    [](Transport &w) { w.next(); w.previous(); w.previous(); }, next,
                    {"a.mp4"}, 0, true, true},
        FailureCase{"Next in an empty folder", onEmptyFolder, next, {}, -1, false, true},
        FailureCase{"Previous in an empty folder",
                    [](Transport &w) { onEmptyFolder(w); w.next(); }, previous, {}, -1, false, true},
        FailureCase{"Next with a folder text naming a missing folder",
                    [](Transport &w) { nextTimes<2>(w); w.setFolderText(w.media("no-existe")); },
                    next, {}, 1, false, true},
        FailureCase{"Next after the playlist folder was deleted", folderDeletedAfterTwoNext,
                    next, {}, 1, false, true},
        FailureCase{"Previous after the playlist folder was deleted", folderDeletedAfterTwoNext,
                    previous, {}, 0, true, false},
        FailureCase{"Next onto an entry whose file was deleted",
                    [](Transport &w) { w.next(); w.deleteEntry("b.mp4"); }, next, {}, 1, true, false},
        FailureCase{"the Next after it moves past it",
                    [](Transport &w) { w.next(); w.deleteEntry("b.mp4"); w.next(); }, next,
                    {"c.mp4"}, 2, true, true},
        FailureCase{"Previous onto an entry whose file was deleted",
                    [](Transport &w) { nextTimes<3>(w); w.deleteEntry("b.mp4"); }, previous,
                    {}, 1, true, false},
        FailureCase{"Next past the last entry", nextTimes<3>, next, {}, -1, false, true},
        FailureCase{"the Next after it plays the first", nextTimes<4>, next, {"a.mp4"}, 0, true, true},
        FailureCase{"a jump beyond the end plays the first", nothing,
                    [](Transport &w) { w.jump(w.form().SpeedButton24); }, {"a.mp4"}, 0, true, true},
        FailureCase{"a player that fails to start",
                    [](Transport &w) { w.fx.player->failing << "play"; }, next, {}, 0, true, true},
        FailureCase{"a player that fails to take the URL",
                    [](Transport &w) { w.fx.player->failing << "setUrl"; }, next, {}, 0, true, true}));

TEST_F(Transport, DigitKeysPlayTheEntriesWithOddIndexes)
{
    // Twenty entries 00.mp4 to 19.mp4; the files need only exist.
    const QString folder = makeFolder("veinte", {});
    for (int i = 0; i < 20; ++i)
        touch(folder + QStringLiteral("/%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
    setFolderText(folder);
    next(); // onto the new folder, so that the jumps stay in it
    const std::pair<lirana::SpeedButton *, int> digits[] = {
        {form().SpeedButton14, 1},  {form().SpeedButton15, 3},  {form().SpeedButton16, 5},
        {form().SpeedButton17, 7},  {form().SpeedButton19, 9},  {form().SpeedButton20, 11},
        {form().SpeedButton21, 13}, {form().SpeedButton22, 15}, {form().SpeedButton23, 17},
        {form().SpeedButton24, 19}};
    for (const auto &[button, index] : digits) {
        jump(button);
        EXPECT_EQ(selection(), index) << button->caption().toStdString();
        EXPECT_EQ(fx.player->played.constLast(),
                  folder + QStringLiteral("/%1.mp4").arg(index, 2, 10, QLatin1Char('0')));
    }
}

TEST_F(Transport, FolderTextNamingTheSameFolderKeepsEntriesAndSelection)
{
    // Changing folder would clear the selection: Next would start over.
    const char *expected[] = {"a.mp4", "b.mp4", "c.mp4"};
    const QString texts[] = {media(), media() + "/", media() + "/./"};
    for (int i = 0; i < 3; ++i) {
        setFolderText(texts[i]);
        next();
        EXPECT_EQ(fx.player->played.constLast(), media(expected[i])) << texts[i].toStdString();
        EXPECT_EQ(selection(), i);
    }
    EXPECT_EQ(form().FileListBox1->Directory(), media());
}

TEST_F(Transport, FolderTextNamingAnotherFolderSwitchesToItsFirstEntry)
{
    nextTimes<2>(*this);
    const QString other = makeFolder("otra", {"y.mp4", "x.mp4"});
    setFolderText(other);
    next();
    EXPECT_EQ(fx.player->played.constLast(), other + "/x.mp4");
    EXPECT_EQ(selection(), 0);
    EXPECT_EQ(form().FileListBox1->Directory(), other);

    // A jump that changes folder plays the first entry there too.
    const QString third = makeFolder("tercera", {"m.mp4", "n.mp4", "o.mp4", "p.mp4"});
    setFolderText(third);
    jump(form().SpeedButton15);
    EXPECT_EQ(fx.player->played.constLast(), third + "/m.mp4");
    EXPECT_EQ(selection(), 0);
}

TEST_F(Transport, PauseThenPauseAgainResumes)
{
    next();
    pauseExpecting("pause", true);
    pauseExpecting("play", false);
}

TEST_F(Transport, PauseFollowsThePlayerNotAnOldFlag)
{
    next();
    pauseExpecting("pause", true);
    next(); // the new song plays, though the flag still says paused
    EXPECT_FALSE(fx.player->paused());
    pauseExpecting("pause", true);
    // The cover timer's tick clears the flag; the player stays paused, so
    // the next press resumes it.
    ASSERT_TRUE(waitFor([&] { return !coverTimerRuns(); }));
    EXPECT_FALSE(form().Pausado);
    pauseExpecting("play", false);
    pauseExpecting("pause", true);
}

TEST_F(Transport, AFailedPauseClearsTheFlagQuietly)
{
    next();
    fx.player->failing << "pause";
    pause();
    EXPECT_FALSE(form().Pausado);
    fx.player->failing.clear();
    pause();
    ASSERT_TRUE(form().Pausado);
    fx.player->failing << "play"; // a failed resume too
    pause();
    EXPECT_FALSE(form().Pausado);
    EXPECT_TRUE(fx.dialogs->errors().isEmpty());
}

TEST_F(Transport, PlaySelectedWithNoSelectionReportsTheListError)
{
    const QStringList before = fx.player->calls;
    press(form().SpeedButton11);
    EXPECT_EQ(fx.dialogs->errors(), QStringList{kNoSelectionReport});
    EXPECT_EQ(fx.player->calls, before);
}

TEST_F(Transport, PlaySelectedPlaysItAgainAndLiftsTheCoverOnlyWhileItIsUp)
{
    next();
    form().Timer3->stop();
    pause();
    press(form().SpeedButton11);
    EXPECT_EQ(fx.player->played.constLast(), media("a.mp4"));
    EXPECT_EQ(fx.player->played.size(), 2);
    EXPECT_TRUE(form().Pausado); // left as it was
    // The cover is still up: it goes three seconds after, as after Next.
    EXPECT_TRUE(coverTimerRuns());
    EXPECT_TRUE(form().Panel2->isVisible());

    form().Timer3Timer();
    press(form().SpeedButton11);
    EXPECT_EQ(fx.player->played.size(), 3);
    EXPECT_FALSE(coverTimerRuns()) << "the cover is gone: the timer has nothing to lift";
}

class PlaylistDoubleClick : public Transport {
public:
    void SetUp() override
    {
        Transport::SetUp();
        form().Panel5->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }
    QWidget *lines() { return form().FileListBox1->viewport(); }
};

TEST_F(PlaylistDoubleClick, OnAnEntryPlaysItAndClosesThePanel)
{
    const QPoint second = form().FileListBox1->lineRect(1).center();
    QTest::mouseClick(lines(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(lines(), Qt::LeftButton, {}, second);
    EXPECT_EQ(fx.player->played, QStringList{media("b.mp4")});
    EXPECT_FALSE(form().Panel5->isVisible());
    // A first song lifts the cover, whatever started it.
    EXPECT_TRUE(coverTimerRuns());
    EXPECT_TRUE(form().Panel2->isVisible());
}

TEST_F(PlaylistDoubleClick, BelowTheEntriesWithNothingSelectedReportsAndKeepsThePanel)
{
    const QPoint empty(20, lines()->height() - 10);
    QTest::mouseDClick(lines(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(fx.dialogs->errors(), QStringList{kNoSelectionReport});
    EXPECT_TRUE(fx.player->played.isEmpty());
    EXPECT_TRUE(form().Panel5->isVisible());
}

TEST_F(Transport, ClearingTheSelectionMakesNextStartOver)
{
    nextTimes<2>(*this);
    form().CargaPruebas();
    EXPECT_EQ(selection(), -1);
    next();
    EXPECT_EQ(fx.player->played.constLast(), media("a.mp4"));
}

// The banner with the game videos of a media folder; entries in order:
// fandel-prueba03.mp4, fandel-timer00.mp4, z.mp4.
class Banner : public Transport {
public:
    void SetUp() override
    {
        for (const char *name : {"fandel-prueba03.mp4", "FANDEL-TIMER00.MP4", "z.mp4"})
            makeMp4(media(name));
        fx.restart();
        nextTimes<3>(*this); // z.mp4
    }
    lirana::Panel *banner() { return form().Panel4; }
};

TEST_F(Banner, PreviousRefreshesItBeforePlayNextLeavesIt)
{
    form().Memo1->setText(QString()); // blank: the built-in titles
    EXPECT_FALSE(banner()->isVisible());
    previous(); // the timer video
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->caption(), " ");
    // Between the URL and play: the existence test and the banner's eleven reads.
    const QStringList &calls = fx.player->calls;
    QStringList afterUrl;
    for (int i = calls.size() - 1; i >= 0 && !calls.at(i).startsWith("setUrl "); --i)
        afterUrl.prepend(calls.at(i));
    EXPECT_EQ(afterUrl.count("url"), 12);
    EXPECT_EQ(afterUrl.constLast(), "play");

    next(); // Next does not touch the banner
    EXPECT_TRUE(banner()->isVisible());
    previous();
    previous(); // sample video 3
    EXPECT_FALSE(banner()->isVisible());
    EXPECT_EQ(banner()->caption(), QString::fromUtf8("Tercera ronda "));
}

TEST_F(Banner, CaptionComesFromTheScratchBufferLines)
{
    const std::pair<QString, QString> cases[] = {
        {"Memo1\r\n", " "},
        {"/home/ana/Karaoke", " "},
        {"cabecera\r\nuno\r\ndos\r\nTres Tristes Tigres\r\n", "Tres Tristes Tigres "},
    };
    for (const auto &[text, caption] : cases) {
        form().Memo1->setText(text);
        form().FileListBox1->setItemIndex(1);
        previous(); // onto sample video 3
        EXPECT_EQ(banner()->caption(), caption) << text.toStdString();
        EXPECT_FALSE(banner()->isVisible());
    }
}

TEST_F(Banner, PreviousOntoAMissingFileKeepsTheBanner)
{
    previous(); // the timer video shows it
    ASSERT_TRUE(banner()->isVisible());
    deleteEntry("fandel-prueba03.mp4");
    previous();
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->caption(), " ");
}

TEST_F(Transport, BannerLooksAsDesigned)
{
    lirana::Panel *banner = form().Panel4;
    EXPECT_EQ(banner->geometry(), QRect(0, 28, 430, 38));
    EXPECT_EQ(banner->palette().color(QPalette::Window), QColor(0, 14, 28));
    EXPECT_EQ(banner->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(banner->font().pixelSize(), 29);
    EXPECT_EQ(banner->font().family(), "Tahoma");
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(form().FileListBox1->parentWidget(), form().Panel5);
    // In its own place; the search is on a page below it.
    EXPECT_EQ(form().FileListBox1->geometry(), QRect(6, 80, 411, 223));
}

} // namespace
