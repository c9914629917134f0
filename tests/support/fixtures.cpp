/*
 * Builds what the tests run on: temporary program folders, media files encoded by ffmpeg, the main
 * window on fakes, and the real program driven from outside by xdotool. The media makers differ
 * only in the ffmpeg arguments and the cache name they hand to copyOfMade, which encodes once per
 * name and copies after that. FormFixture passes its folder and fakes to the window through
 * services(), and restart replaces the window while keeping them. For the real program,
 * startProgram installs and launches it, and the xdotool helpers then find its windows and type
 * into them. Failures of the setup are mostly reported to GoogleTest without stopping the test.
 */
#include "fixtures.h"

#include "widgets/panelpages.h"

#include "download/windowpump.h"
#include "playback/filelistbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace lirana::test {

TempProgramFolder::TempProgramFolder(bool withMedia)
{
    QDir root(dir_.path());
    root.mkdir(QStringLiteral("Config"));
    root.mkdir(QStringLiteral("Imagen"));
    // Imagen has to exist by now, since QFile::copy creates no folders.
    QFile::copy(QStringLiteral(LIRANA_SOURCE_DIR "/src/resources/portada.jpg"),
                file(QStringLiteral("Imagen/portada.jpg")));
    if (withMedia)
        root.mkdir(QStringLiteral("LMUSIC"));
}

QString TempProgramFolder::installProgram() const
{
    // The executable and the modules it loads from its own folder.
    const QStringList modules = QDir(QStringLiteral(LIRANA_PROGRAM_DIR)).entryList({QStringLiteral("*.so")}, QDir::Files);
    for (const QString &name : QStringList{QStringLiteral("Lirana")} + modules) {
        const QString target = file(name);
        // QFile::copy does not overwrite, so a copy from an earlier call is removed first; this
        // lets one folder be installed into repeatedly.
        QFile::remove(target);
        QFile::copy(QStringLiteral(LIRANA_PROGRAM_DIR "/") + name, target);
    }
    const QString target = file(QStringLiteral("Lirana"));
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    return target;
}

namespace {

// ffmpeg is slow to start: each kind of file is made once, as `name` in a
// folder of its own, by ffmpeg with these arguments before the output, and
// then copied to where a test wants it.
void copyOfMade(const QString &path, const QString &name, const QStringList &args)
{
    // Both statics last as long as the test process, and the folder with the masters is deleted
    // when it ends, so nothing is reused between runs.
    static QTemporaryDir cache;
    static QMap<QString, QString> made;
    // The name alone decides whether ffmpeg runs. Every argument that can vary must therefore be
    // part of it: if makeMp3 left out hz, a 440 Hz tone would be handed to a test that asked for
    // 880.
    if (!made.contains(name)) {
        const QString master = cache.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                         + args + QStringList{master});
        ffmpeg.waitForFinished(120000);
        if (ffmpeg.exitCode() != 0 || !QFile::exists(master))
            ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
        made[name] = master;
    }
    // QFile::copy fails when the target exists, so an older file at path gives way to the new one.
    QFile::remove(path);
    QFile::copy(made[name], path);
}

// One generated input for ffmpeg. Callers join two of them, picture and then sound, and put the
// output options after both, because ffmpeg applies options to the file that follows them.
QStringList lavfi(const QString &graph) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph}; }

const QString kTestPicture = QStringLiteral("testsrc=size=320x240:rate=25");

} // namespace

// Both sources are endless, so -t is what ends the encoding; a call with 2 seconds is cached as
// master2.mp4.
void makeMp4(const QString &path, int seconds)
{
    copyOfMade(path, QStringLiteral("master%1.mp4").arg(seconds),
               lavfi(kTestPicture) + lavfi(QStringLiteral("sine=frequency=440"))
                   + QStringList{QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                                 QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                 QStringLiteral("-shortest")});
}

void makeTwoColourMp4(const QString &path, const QColor &top, const QColor &bottom, int seconds)
{
    // The whole frame is filled with the top colour and a box in the bottom colour covers the
    // lower half. Red over blue at 320 × 180 gives color=c=0xff0000:size=320x180 and a box at
    // y=90, 320 wide and 90 high. ffmpeg takes 0x where QColor::name() writes #.
    const QString picture = QStringLiteral("color=c=%1:size=%3x%4:rate=25,drawbox=x=0:y=%5:w=%3:h=%5:color=%2:t=fill")
                                .arg(top.name().replace(QLatin1Char('#'), QStringLiteral("0x")),
                                     bottom.name().replace(QLatin1Char('#'), QStringLiteral("0x")))
                                .arg(kTwoColourSize.width())
                                .arg(kTwoColourSize.height())
                                .arg(kTwoColourSize.height() / 2);
    // Both colours and the length are in the name, as in ff0000-0000ff-2.mp4; mid(1) drops the #
    // of each colour.
    copyOfMade(path, QStringLiteral("%1-%2-%3.mp4").arg(top.name().mid(1), bottom.name().mid(1)).arg(seconds),
               lavfi(picture) + lavfi(QStringLiteral("sine=frequency=440"))
                   + QStringList{QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                                 QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"),
                                 QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});
}

void makeLongMp4(const QString &path, int seconds)
{
    // Five minutes come to only 600 frames of 64 × 48, which is why long songs stay cheap to make.
    copyOfMade(path, QStringLiteral("long%1.mp4").arg(seconds),
               lavfi(QStringLiteral("color=c=blue:size=64x48:rate=2")) + lavfi(QStringLiteral("sine=frequency=440"))
                   + QStringList{QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                                 QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                 QStringLiteral("-b:a"), QStringLiteral("32k"), QStringLiteral("-shortest")});
}

void makeMp3(const QString &path, int seconds, int hz)
{
    // The length is given inside the graph here, so the source ends by itself and no -t is needed.
    copyOfMade(path, QStringLiteral("tone%1-%2.mp3").arg(seconds).arg(hz),
               lavfi(QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds))
                   + QStringList{QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                 QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                 QStringLiteral("-b:a"), QStringLiteral("64k")});
}

void makeVideo(const QString &path, const QString &kind, int seconds)
{
    struct Kind {
        const char *name, *video, *audio;
    };
    static const Kind kinds[] = {
        {"mkv", "libx264", "aac"},    {"webm", "libvpx", "libvorbis"}, {"avi", "mpeg4", "libmp3lame"},
        {"mov", "mpeg4", "aac"},      {"m4v", "libx264", "aac"},        {"mpg", "mpeg1video", "mp2"},
    };
    // The match is exact and minds case; an unknown kind fails the test below and no file is
    // written.
    const auto k = std::find_if(std::begin(kinds), std::end(kinds),
                                [&](const Kind &c) { return kind == QLatin1String(c.name); });
    if (k == std::end(kinds)) {
        ADD_FAILURE() << "no such kind of video: " << kind.toStdString();
        return;
    }
    // Few and small frames, so that even VP8 encodes in a moment.
    QStringList args = lavfi(kTestPicture) + lavfi(QStringLiteral("sine=frequency=440"))
        + QStringList{QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                      QLatin1String(k->video), QStringLiteral("-c:a"), QLatin1String(k->audio),
                      QStringLiteral("-shortest")};
    // Without these, libvpx encodes far more slowly; they trade quality for speed.
    if (kind == QLatin1String("webm"))
        args << QStringLiteral("-deadline") << QStringLiteral("realtime") << QStringLiteral("-cpu-used")
             << QStringLiteral("8") << QStringLiteral("-b:v") << QStringLiteral("300k");
    // testsrc delivers RGB, from which x264 would choose 4:4:4 chroma that many decoders refuse,
    // so 4:2:0 is asked for. This covers both mkv and m4v.
    if (QLatin1String(k->video) == QLatin1String("libx264"))
        args << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p");
    // Names the MP4 variant outright, since ffmpeg also has a raw MPEG-4 video format that goes by
    // the m4v extension.
    if (kind == QLatin1String("m4v"))
        args << QStringLiteral("-f") << QStringLiteral("ipod");
    copyOfMade(path, QStringLiteral("video%1.%2").arg(seconds).arg(kind), args);
}

void touch(const QString &path, const QByteArray &content)
{
    // WriteOnly truncates, so touching a file that exists replaces its content, with nothing at
    // all when content is left out.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(content);
}

FormFixture::FormFixture(bool withMedia, bool show) : folder(withMedia) { restart(show); }

// The window goes first, while the folder and the fakes it was given are still there.
FormFixture::~FormFixture() { form.reset(); }

FormServices FormFixture::services()
{
    FormServices s;
    s.programFolder = folder.path();
    s.dialogs = dialogs;
    // Captures the fixture itself, so that player points at the newest fake; the fixture must stay
    // in place while the window can call this. Qt deletes the fake along with its parent, hence
    // the plain pointer.
    s.makeVideoPlayer = [this](QWidget *parent) -> VideoPlayer * {
        player = new FakeVideoPlayer(parent);
        return player;
    };
    // Copied into the lambda by value, so the record stays alive as long as any player forwards to
    // it.
    auto shared = sound;
    s.makeSoundPlayer = [shared]() -> std::unique_ptr<SoundPlayer> {
        // The window owns its player; this one forwards to the test's record.
        struct Forward : SoundPlayer {
            std::shared_ptr<FakeSoundPlayer> to;
            void playFile(const QString &p) override { to->playFile(p); }
        };
        auto f = std::make_unique<Forward>();
        f->to = shared;
        return f;
    };
    // Both paths lie in this fixture's own folder, so fixtures running side by side do not share
    // them.
    s.instanceLockPath = folder.file(QStringLiteral("instance.lock"));
    s.scratchBase = folder.path();
    return s;
}

void FormFixture::restart(bool show)
{
    // Assigning the new window alone would build it while the old one still lived, both on the
    // same folder and lock path.
    form.reset();
    // Cleared before the new window is built, because makeVideoPlayer sets it again and a later
    // reset could wipe the new pointer.
    player = nullptr;
    form = std::make_unique<TForm1>(services());
    if (show) {
        form->showFirst();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get(), kWindowWaitMs))
            ADD_FAILURE() << "the main window was not shown";
    }
    // The folder of the start is read off the window's thread: the tests
    // begin with it listed, as a host sees it a moment after the start.
    if (!QTest::qWaitFor([this] { return !form->FileListBox1->reading(); }, kWindowWaitMs))
        ADD_FAILURE() << "the folder of the start was not read";
}

bool startProgram(QProcess &program, const TempProgramFolder &folder,
                  const QString &workingDirectory)
{
    const QString runtime = folder.file(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // A runtime folder is expected to be open to its owner only, mode 0700; Qt warns about other
    // modes.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner);
    // Starts from the test's own environment, so that DISPLAY and the like reach the program.
    // Environment and working directory must both be set before start to have an effect.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workingDirectory);
    program.start(folder.installProgram(), {});
    return program.waitForStarted();
}

bool haveRealDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // A call that hangs is ended after 30 seconds. Neither that nor a failing exit code is passed
    // on: callers see only the output, often an empty string.
    if (!p.waitForFinished(30000))
        p.kill();
    // When several windows match, xdotool prints one id a line, and "123\n456\n" becomes "123".
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), 0, 0);
}

QString windowOfProcess(qint64 pid, const QString &title)
{
    // --all demands that pid and title both match, where xdotool would otherwise accept either.
    // --sync waits for a match, for at most the 30 seconds xdotool() allows, after which the
    // result is empty. The title is used as a regular expression, so special characters in it
    // would need escaping.
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                    QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
}

bool typeWhileFetching(QWidget *window, const QString &keys)
{
    if (QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                           QString::number(window->winId())})
        != 0)
        return false;
    QProcess typist;
    // The pause lets the loop below start taking turns before the first key arrives. The keys go
    // into a shell command as they are, so they should be plain key names separated by spaces.
    typist.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("sleep 0.3; xdotool key ") + keys});
    if (!typist.waitForStarted())
        return false;
    bool cancelled = false;
    // Plays the part of a fetch: a turn for the window every 10 ms or so until the condition
    // holds, a key cancels, or a minute has passed. cancelled is shared by both rounds below, so a
    // cancel in the first makes the second return at once.
    const auto fetchFor = [&cancelled](const std::function<bool()> &until) {
        const QDeadlineTimer limit(60000);
        while (!cancelled && !until() && !limit.hasExpired()) {
            try {
                WindowPump::pumpNow();
            } catch (const Cancelled &) {
                cancelled = true; // a fetch ends here
            }
            QThread::msleep(10);
        }
    };
    fetchFor([&] { return typist.state() == QProcess::NotRunning; });
    // Counted from the end of the typing, so that keys still on their way are handled as well.
    const QDeadlineTimer more(500);
    fetchFor([&] { return more.hasExpired(); });
    // After a cancel the typist may still be at work; destroying a running QProcess would kill it
    // halfway through the keys.
    if (typist.state() != QProcess::NotRunning)
        typist.waitForFinished(30000);
    return typist.state() == QProcess::NotRunning && typist.exitCode() == 0;
}

bool exitThroughTheQuestion(QProcess &program)
{
    // The key goes to whichever window has the focus, so the program's must have it before this is
    // called.
    xdotool({QStringLiteral("key"), QStringLiteral("e")});
    const QString question = windowOfProcess(program.processId(), QStringLiteral("Advertencia"));
    if (question.isEmpty())
        return false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // Yes is the default
    // The exit status is checked as well, since the exit code means nothing after a crash.
    return program.waitForFinished(30000) && program.exitStatus() == QProcess::NormalExit
        && program.exitCode() == 0;
}

QRect placeIn(QWidget *control, const QWidget *ancestor)
{
    // Must come before the measuring, as a control on a page not yet shown may not have its final
    // place. mapTo also needs ancestor to be a real parent of the control, at whatever depth.
    lirana::showPageOf(control);
    return QRect(control->mapTo(ancestor, QPoint()), control->size());
}

QStringList linesNotWhole(QWidget *viewport, const QList<QRect> &lines, const QColor &base)
{
    // The rectangles are read as pixel positions in this picture, so they must be in viewport
    // coordinates, lie inside it, and be taken at a device pixel ratio of 1.
    const QImage shot = viewport->grab().toImage();
    QStringList wrong;
    for (int line = 0; line < lines.size(); ++line) {
        const QRect r = lines.at(line);
        // Only the first line's top edge and the last one's bottom edge can
        // meet another line's ink, so look at both edges of every line.
        int ink = 0;
        // Anything not exactly the base colour counts as ink, faint antialiasing included, so a
        // selected line with another background would be reported too.
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y : {r.top(), r.bottom()})
                if (QColor(shot.pixel(x, y)) != base)
                    ++ink;
        if (ink > 0)
            wrong << QStringLiteral("line %1: touches its edge").arg(line);
        int top = 0;
        for (int x = r.left(); x <= r.left() + 40; ++x)
            for (int y = r.top(); y < r.top() + r.height() / 3; ++y)
                if (QColor(shot.pixel(x, y)) != base)
                    ++top;
        if (top == 0)
            wrong << QStringLiteral("line %1: no accent above").arg(line);
    }
    return wrong;
}

} // namespace lirana::test
