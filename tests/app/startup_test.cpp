// Start-up: the single-instance guard with real processes, the media folder,
// the window's place and texts, and the error report.

#include "core/errorreport.h"
#include "app/instanceguard.h"
#include "widgets/speedbutton.h"
#include "fixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// The real program started from its own folder, with a runtime folder of the
// test's, so only copies of this test meet each other's lock.
class Program {
public:
    // Only prepares the process. Nothing runs until start(), so a test can build several copies
    // first and then launch them close together. The folder is used here and not kept.
    Program(const TempProgramFolder &folder, const QString &runtimeDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is changed in a copy of the test's own environment, so the program still
        // gets the rest of it, the display setting included.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        proc_.setProcessEnvironment(env);
        proc_.setWorkingDirectory(QDir::tempPath()); // never the program folder
        proc_.setProgram(folder.installProgram());
    }
    // The tests declare a folder before the Program that runs from it. Destruction goes the other
    // way round, so the process is killed and waited for before its folder object goes.
    ~Program()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    void start() { proc_.start(); }
    // QProcess gives 0 here before start() and once the process has ended, so the number has to be
    // taken while the program runs.
    qint64 pid() const { return proc_.processId(); }
    QProcess &process() { return proc_; }

private:
    QProcess proc_;
};

// Returns what the tool printed, without the newline at its end. The outcome of the wait is not
// looked at: a tool that could not be started gives an empty string, just as a search without
// matches does.
QString xdotool(const QStringList &args, int timeoutMs = 20000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible top-level windows of a process whose title matches exactly.
QStringList windowsOf(qint64 pid, const QString &title)
{
    // Without --all, xdotool takes a window that meets any one of the conditions, so another
    // copy's window with the same title would count for this pid. The title goes into a regular
    // expression between ^ and $; the titles used here hold no special characters.
    const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(pid),
                                 QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
                                5000);
    // Splitting an empty string would give a list with one empty entry, and callers that test
    // isEmpty() would see a window that is not there.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// The time limit is looked at only between searches. One search may take up to 5 seconds itself,
// so the wait can run past timeoutMs by about that much.
bool waitForWindow(qint64 pid, const QString &title, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (!windowsOf(pid, title).isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Answers the refusal box with Enter until the process has ended.
bool dismissBoxAndWait(QProcess &process, qint64 pid)
{
    // An Enter sent before the box takes keys may be lost, so each round looks the windows up
    // afresh and presses again, then gives the process 2 seconds to end.
    for (int attempt = 0; attempt < 10; ++attempt) {
        for (const QString &id : windowsOf(pid, QStringLiteral("LIRANA"))) {
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, 3000);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        if (process.waitForFinished(2000))
            return true;
    }
    return false;
}

class StartupProcesses : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so without a display these tests
    // fail instead of being skipped.
    void SetUp() override
    {
        if (!haveRealDisplay())
            GTEST_FAIL() << "needs an X display; run through scripts/test";
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }
    // Shared by the copies within one test and new for the next, so a lock left by one test cannot
    // refuse a program of another.
    QTemporaryDir runtime;
};

} // namespace

TEST_F(StartupProcesses, SecondCopyIsRefusedAndTouchesNothing)
{
    // With false the media folder is not made beforehand, so finding one later shows that the
    // program created it.
    TempProgramFolder first(false), second(false);
    Program a(first, runtime.path());
    a.start();
    ASSERT_TRUE(waitForWindow(a.pid(), QStringLiteral("Fandel")));
    EXPECT_TRUE(QFileInfo(first.media()).isDir()) << "the first copy creates its media folder";

    Program b(second, runtime.path());
    b.start();
    ASSERT_TRUE(waitForWindow(b.pid(), QStringLiteral("LIRANA"))) << "no refusal box";
    EXPECT_TRUE(windowsOf(b.pid(), QStringLiteral("Fandel")).isEmpty());
    ASSERT_TRUE(dismissBoxAndWait(b.process(), b.pid()));
    EXPECT_EQ(b.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(b.process().exitCode(), 0);
    // Looked at only after the copy has ended, when it can no longer create anything.
    EXPECT_FALSE(QFileInfo::exists(second.media())) << "a refused copy creates nothing";
    EXPECT_EQ(a.process().state(), QProcess::Running);
}

TEST_F(StartupProcesses, StartsAgainAfterTheFirstCopyWasKilled)
{
    TempProgramFolder folder;
    {
        Program a(folder, runtime.path());
        a.start();
        ASSERT_TRUE(waitForWindow(a.pid(), QStringLiteral("Fandel")));
        // A killed process gets no chance to tidy up, so whatever it leaves on disk must not count
        // as a running copy. The wait makes sure it is gone before the next one starts.
        a.process().kill();
        a.process().waitForFinished(5000);
    }
    Program again(folder, runtime.path());
    again.start();
    EXPECT_TRUE(waitForWindow(again.pid(), QStringLiteral("Fandel")));
    EXPECT_TRUE(windowsOf(again.pid(), QStringLiteral("LIRANA")).isEmpty());
}

TEST_F(StartupProcesses, OfCopiesStartedTogetherExactlyOneRuns)
{
    constexpr int kCopies = 3;
    std::vector<std::unique_ptr<TempProgramFolder>> folders;
    std::vector<std::unique_ptr<Program>> copies;
    for (int i = 0; i < kCopies; ++i) {
        folders.push_back(std::make_unique<TempProgramFolder>());
        copies.push_back(std::make_unique<Program>(*folders.back(), runtime.path()));
    }
    for (auto &c : copies)
        c->start();

    int running = 0, refused = 0;
    QElapsedTimer t;
    t.start();
    // Each round counts from zero and ends the loop once the windows add up to the number of
    // copies: 1 running and 2 refused make 3. Two running and one refused would also end it, and
    // the checks below tell these apart.
    while (running + refused < kCopies && t.elapsed() < 40000) {
        running = refused = 0;
        for (auto &c : copies) {
            // The comparison adds 0 or 1 for each copy, however many windows it shows.
            running += !windowsOf(c->pid(), QStringLiteral("Fandel")).isEmpty();
            refused += !windowsOf(c->pid(), QStringLiteral("LIRANA")).isEmpty();
        }
        QTest::qWait(200);
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(refused, kCopies - 1);
    for (auto &c : copies) {
        if (!windowsOf(c->pid(), QStringLiteral("LIRANA")).isEmpty()) {
            ASSERT_TRUE(dismissBoxAndWait(c->process(), c->pid()));
            EXPECT_EQ(c->process().exitCode(), 0);
        }
    }
}

// Both guards live in one process, so the lock has to conflict even there. Plain fcntl record
// locks belong to the process and would let the second guard through.
TEST(InstanceGuard, SecondLockInTheSameFileIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lirana.exe.lock"));
    auto first = std::make_unique<InstanceGuard>(path);
    EXPECT_EQ(first->state(), InstanceGuard::State::First);
    // This guard is a temporary that ends with the statement, so it holds nothing when the first
    // one is released below.
    EXPECT_EQ(InstanceGuard(path).state(), InstanceGuard::State::AlreadyRunning);
    first.reset();
    EXPECT_EQ(InstanceGuard(path).state(), InstanceGuard::State::First);
}

TEST(InstanceGuard, WithoutAUsableLockFileTheStartGoesOn)
{
    QTemporaryDir dir;
    // The folders in this path do not exist, so no lock file can be created. That gives a state of
    // its own, distinct from AlreadyRunning.
    InstanceGuard guard(dir.filePath(QStringLiteral("no/such/folder/Lirana.exe.lock")));
    EXPECT_EQ(guard.state(), InstanceGuard::State::Unavailable);
}

TEST(Startup, RefusedWindowShowsTheMessageAndDoesNothingElse)
{
    FormFixture running;
    TempProgramFolder other(false);
    auto dialogs = std::make_shared<FakeDialogs>();
    // Everything but the program folder and the dialogs stays as the running form has it, the lock
    // path included, and that is what gets the second form refused.
    FormServices s = running.services();
    s.programFolder = other.path();
    s.dialogs = dialogs;
    TForm1 second(s);
    EXPECT_TRUE(second.refused());
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Este programa ya se está ejecutando.")});
    EXPECT_FALSE(QFileInfo::exists(other.media()));
    EXPECT_NE(second.Label22->text(), QStringLiteral("V20.08")) << "no step after the guard runs";
}

// The media folder beside the program: made when missing, left alone when
// present, a file in its way tolerated.
TEST(Startup, MediaFolder)
{
    struct Case {
        const char *name;
        bool folderPresent;
        bool fileInTheWay;
    };
    const Case cases[] = {{"missing", false, false}, {"present", true, false}, {"file", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder(c.folderPresent);
        if (c.folderPresent)
            touch(folder.media() + QStringLiteral("/song.mp4"), "data");
        if (c.fileInTheWay)
            touch(folder.media(), "not a folder");
        auto dialogs = std::make_shared<FakeDialogs>();
        FormServices s;
        s.programFolder = folder.path();
        s.dialogs = dialogs;
        // A lock inside each case's own folder keeps the form from being refused because of a
        // program running elsewhere on the machine.
        s.instanceLockPath = folder.file(QStringLiteral("lock"));
        TForm1 form(s);
        EXPECT_FALSE(form.refused());
        if (c.fileInTheWay) {
            EXPECT_TRUE(QFileInfo(folder.media()).isFile());
        } else {
            EXPECT_TRUE(QFileInfo(folder.media()).isDir());
            EXPECT_EQ(QDir(folder.media()).entryList(QDir::Files),
                      c.folderPresent ? QStringList{QStringLiteral("song.mp4")} : QStringList());
        }
        EXPECT_TRUE(dialogs->shown.isEmpty());
    }
}

TEST(Startup, WindowOpensCentredWithItsCaptionAndVersion)
{
    FormFixture f;
    TForm1 &w = *f.form;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fandel"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.size(), QSize(860, 600));
    EXPECT_EQ(w.frameGeometry().size(), QSize(860, 600)) << "no border";
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    // The free area gives the size to centre in, but the offset counts from the corner of the
    // whole screen. On a 1920x1080 screen at 0,0 with a 40 pixel bar, x is (1920 - 860) / 2 = 530
    // and y is (1040 - 600) / 2 = 220, whether the bar is at the top or the bottom.
    EXPECT_EQ(w.pos(), QPoint(desk.left() + (work.width() - 860) / 2,
                              desk.top() + (work.height() - 600) / 2));
    EXPECT_EQ(w.Label22->text(), QStringLiteral("V20.08"));
    EXPECT_TRUE(w.Label22->isVisible());
    EXPECT_TRUE(w.Panel2->isVisible());
    // Starts at 17 and is 583 high, so it reaches exactly the lower edge at 600.
    EXPECT_EQ(w.Panel2->geometry(), QRect(0, 17, 860, 583));
    EXPECT_EQ(w.Panel4->y(), 28);
    EXPECT_FALSE(w.Pausado);
    EXPECT_TRUE(w.Timer4->isActive());
    EXPECT_EQ(w.Timer4->interval(), 500);
    EXPECT_FALSE(w.Timer3->isActive());
    EXPECT_EQ(w.Timer3->interval(), 3000);
    EXPECT_TRUE(w.Timer3->isSingleShot());
    EXPECT_FALSE(w.Image1->picture().isNull()) << "the built-in cover picture";
    EXPECT_EQ(w.Image1->picture().size(), QSize(1200, 800));
    // Focus arrives through window system events after the window is shown, so it is waited for
    // and not read at once.
    EXPECT_SOON(QApplication::focusWidget() == reinterpret_cast<QWidget *>(w.Button1));
}

TEST(ErrorReport, FullStopRule)
{
    struct Case {
        QString message, shown;
    };
    // The cases pin down the border: a last character with a code up to 46, the full stop itself,
    // leaves the message alone, and from 47 on a full stop is added. A space (32) therefore adds
    // none, while "?" (63) and "é" (233) do. An empty message stays empty.
    const Case cases[] = {
        {QStringLiteral("List index out of bounds (-1)"), QStringLiteral("List index out of bounds (-1)")},  // ")" is 41
        {QStringLiteral("No se ha podido conectar"), QStringLiteral("No se ha podido conectar.")},
        {QStringLiteral("Ya termina."), QStringLiteral("Ya termina.")},
        {QStringLiteral("Con espacio "), QStringLiteral("Con espacio ")},
        {QStringLiteral("Guión-"), QStringLiteral("Guión-")},         // "-" is 45
        {QStringLiteral("Barra/"), QStringLiteral("Barra/.")},        // "/" is 47
        {QStringLiteral("Pregunta?"), QStringLiteral("Pregunta?.")},
        {QStringLiteral("Acento é"), QStringLiteral("Acento é.")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportText(c.message), c.shown) << c.message.toStdString();
}

TEST(ErrorReport, EscapedErrorIsReportedAndTheProgramGoesOn)
{
    FormFixture f;
    // The exception leaves the click handler and must be caught before it reaches the test. The
    // report shows the text after the full stop rule, hence the added stop in the expected
    // message.
    f.form->SpeedButton2->OnClick = [] { throw Error(QStringLiteral("Archivo dañado")); };
    QTest::mouseClick(f.form->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(f.dialogs->errors(), QStringList{QStringLiteral("Archivo dañado.")});
    bool ran = false;
    // A second click on the same button shows that events are still delivered after the error.
    f.form->SpeedButton2->OnClick = [&] { ran = true; };
    QTest::mouseClick(f.form->SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(ran);
}
