#pragma once
// Fixtures made at test time: program folders, mp4 files, the main window
// built on fakes.

#include "widgets/controls.h"
#include "core/errors.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"
#include "app/tform1.h"
#include "settings/picturebox.h"
#include "fakes.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <unistd.h>

// Waits for a condition, running the event loop, and fails the test when it
// does not come. (QtTest's QTRY_ macros report to QtTest, which GoogleTest
// does not hear.)
#define EXPECT_SOON_WITHIN(cond, ms) \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, ms)) << #cond
#define ASSERT_SOON_WITHIN(cond, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, ms)) << #cond
#define EXPECT_SOON(cond) EXPECT_SOON_WITHIN(cond, 10000)

// How long a window may take to appear or become active: generous, for a
// busy machine building and testing at the same time.
inline constexpr int kWindowWaitMs = 60000;
#define ASSERT_SOON(cond) ASSERT_SOON_WITHIN(cond, 10000)

// Readable QStrings in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace lirana::test {

// Deletes a file by its name's bytes when it goes out of scope: a
// QTemporaryDir cannot remove a name that is not valid UTF-8 and would leave
// its whole folder behind. Declare it after the folder.
class RemovedByBytes {
public:
    explicit RemovedByBytes(QByteArray path) : path_(std::move(path)) {}
    ~RemovedByBytes() { ::unlink(path_.constData()); }
    RemovedByBytes(const RemovedByBytes &) = delete;
    RemovedByBytes &operator=(const RemovedByBytes &) = delete;

private:
    QByteArray path_;
};

// A program folder in a temporary place: Config/ and Imagen/portada.jpg, as
// the build lays it out; LMUSIC only when asked for.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withMedia = true);
    QString path() const { return dir_.path() + QLatin1Char('/'); }  // ends in "/"
    QString media() const { return path() + QStringLiteral("LMUSIC"); }
    QString file(const QString &relative) const { return path() + relative; }
    // Copies the built program into the folder and returns its path.
    QString installProgram() const;

private:
    QTemporaryDir dir_;
};

// Writes a small real mp4 (video and sound) made by ffmpeg. Like the files
// below, made once per kind and length and then copied, since ffmpeg is slow
// to start.
void makeMp4(const QString &path, int seconds = 2);
// A small mp4 whose picture is two flat colours, top over bottom, each
// half its height, in proportions unlike the test windows'; with a tone.
inline constexpr QSize kTwoColourSize{320, 180};
void makeTwoColourMp4(const QString &path, const QColor &top, const QColor &bottom, int seconds);
// A song of minutes that ffmpeg makes in a moment: a tiny still picture at
// two frames a second, and a tone.
void makeLongMp4(const QString &path, int seconds);
// A sine tone as MP3 (mono, 44.1 kHz), the sound of an MP3+G song.
void makeMp3(const QString &path, int seconds, int hz = 440);
// A small test-pattern video with a 440 Hz tone in another container:
// "mkv" (H.264, AAC), "webm" (VP8, Vorbis), "avi" (MPEG-4, MP3), "mov"
// (MPEG-4, AAC), "m4v" (H.264, AAC), "mpg" (MPEG-1, MP2 in a program stream).
void makeVideo(const QString &path, const QString &kind, int seconds);
// An empty file, for playlists whose files are never decoded.
void touch(const QString &path, const QByteArray &content = QByteArray());

// Which of a list's lines are not drawn whole: their ink touches the line's
// top or bottom edge, or none lies in the first 40 pixels of its top third
// (an accent cut off). Each as "line N: ...".
QStringList linesNotWhole(QWidget *viewport, const QList<QRect> &lines, const QColor &base);

// A control's place in one of its ancestors (the control panel, say), its
// page on the panel shown first.
QRect placeIn(QWidget *control, const QWidget *ancestor);

// The main window on a temporary program folder with fake player and dialogs.
struct FormFixture {
    explicit FormFixture(bool withMedia = true, bool show = true);
    ~FormFixture();
    TempProgramFolder folder;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeSoundPlayer> sound = std::make_shared<FakeSoundPlayer>();
    FakeVideoPlayer *player = nullptr;
    std::unique_ptr<TForm1> form;

    FormServices services();
    // Builds (and, when asked, shows) a new window on the same folder: "the next start".
    void restart(bool show = true);
};

// True when tests run on a real X display (Xvfb), as real-window tests need.
bool haveRealDisplay();

// Starts the program installed in folder (installProgram), from
// workingDirectory and with a runtime folder of its own inside folder, so
// only it meets its lock. False when it did not start.
bool startProgram(QProcess &program, const TempProgramFolder &folder,
                  const QString &workingDirectory);

// For tests that drive the real program from outside: xdotool's first line
// of output, and the first visible window of a process with exactly this
// title (waiting for it).
QString xdotool(const QStringList &args);
QString windowOfProcess(qint64 pid, const QString &title);
// Types keys with xdotool (its "key" words, "plus KP_Add") into the window
// while a fetch would hold it: the window gets only the fetch's own turns
// until the keys are typed and half a second more. Hold input with an
// InputHold around it, as a download run does. False when xdotool failed.
bool typeWhileFetching(QWidget *window, const QString &keys);
// Types "e" into the program's window and answers its exit question Yes;
// true when the program then ends with exit code 0.
bool exitThroughTheQuestion(QProcess &program);

} // namespace lirana::test
