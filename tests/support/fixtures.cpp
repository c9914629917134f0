#include "fixtures.h"

#include "download/windowpump.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace lirana::test {

TempProgramFolder::TempProgramFolder(bool withMedia)
{
    QDir root(dir_.path());
    root.mkdir(QStringLiteral("Config"));
    root.mkdir(QStringLiteral("Imagen"));
    QFile::copy(QStringLiteral(LIRANA_SOURCE_DIR "/src/resources/portada.jpg"),
                file(QStringLiteral("Imagen/portada.jpg")));
    if (withMedia)
        root.mkdir(QStringLiteral("LMUSIC"));
}

QString TempProgramFolder::installProgram() const
{
    const QString target = file(QStringLiteral("Lirana"));
    QFile::remove(target);
    QFile::copy(QStringLiteral(LIRANA_PROGRAM_DIR "/Lirana"), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    return target;
}

void makeMp4(const QString &path, int seconds)
{
    static QTemporaryDir cache;
    static QMap<int, QString> made;
    if (!made.contains(seconds)) {
        const QString master = cache.filePath(QStringLiteral("master%1.mp4").arg(seconds));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440"), QStringLiteral("-t"),
                      QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                      master});
        ffmpeg.waitForFinished(120000);
        if (ffmpeg.exitCode() != 0 || !QFile::exists(master))
            ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
        made[seconds] = master;
    }
    QFile::remove(path);
    QFile::copy(made[seconds], path);
}

void touch(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(content);
}

FormFixture::FormFixture(bool withMedia, bool show) : folder(withMedia) { restart(show); }

FormFixture::~FormFixture() { form.reset(); }

FormServices FormFixture::services()
{
    FormServices s;
    s.programFolder = folder.path();
    s.dialogs = dialogs;
    s.makeVideoPlayer = [this](QWidget *parent) -> VideoPlayer * {
        player = new FakeVideoPlayer(parent);
        return player;
    };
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
    s.instanceLockPath = folder.file(QStringLiteral("instance.lock"));
    s.scratchBase = folder.path();
    return s;
}

void FormFixture::restart(bool show)
{
    form.reset();
    player = nullptr;
    form = std::make_unique<TForm1>(services());
    if (show) {
        form->showFirst();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get(), kWindowWaitMs))
            ADD_FAILURE() << "the main window was not shown";
    }
}

bool startProgram(QProcess &program, const TempProgramFolder &folder,
                  const QString &workingDirectory)
{
    const QString runtime = folder.file(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner);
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
    if (!p.waitForFinished(30000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), 0, 0);
}

QString windowOfProcess(qint64 pid, const QString &title)
{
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
    typist.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("sleep 0.3; xdotool key ") + keys});
    if (!typist.waitForStarted())
        return false;
    bool cancelled = false;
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
    const QDeadlineTimer more(500);
    fetchFor([&] { return more.hasExpired(); });
    if (typist.state() != QProcess::NotRunning)
        typist.waitForFinished(30000);
    return typist.state() == QProcess::NotRunning && typist.exitCode() == 0;
}

bool exitThroughTheQuestion(QProcess &program)
{
    xdotool({QStringLiteral("key"), QStringLiteral("e")});
    const QString question = windowOfProcess(program.processId(), QStringLiteral("Advertencia"));
    if (question.isEmpty())
        return false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // Yes is the default
    return program.waitForFinished(30000) && program.exitStatus() == QProcess::NormalExit
        && program.exitCode() == 0;
}

} // namespace lirana::test
