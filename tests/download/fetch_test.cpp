// One fetch against scripted and real FTP servers on loopback: the
// conversation, the progress it reports, and what a failure leaves behind.

#include "core/errors.h"
#include "download/downloadconstants.h"
#include "download/fetch.h"
#include "download/ftpclient.h"
#include "download/progress.h"
#include "fixtures.h"
#include "ftpservers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lirana;
using lirana::test::ScriptedFtp;
using lirana::test::touch;
namespace D = lirana::download;

namespace {

// Runs fetchFile, and in places FtpClient directly, against servers started inside each test, then
// judges the result from outside: the commands the server logged, the progress passed to the
// hooks, the error text and the files in a temporary media folder. A success must leave the
// finished file alone in that folder; a failure must leave the folder as it was, empty or with the
// old copy untouched. Errors up to the login share one connection message ending in the host,
// while later ones carry their own text. Many tests are tables whose rows each get a fresh folder.
const QString kName = QStringLiteral("05_El_Rio_y_la_Cancion.mp4");
const QString kFolder = QStringLiteral("/lpremium/");
const QString kConnectMessage = QStringLiteral("No se ha podido conectar con el servidor ");

// Leaves passive, tls and cafile at their defaults; a test that needs them sets them on the
// returned value.
DownloadServer serverAt(quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
{
    DownloadServer server;
    server.host = host;
    server.port = port;
    server.user = QStringLiteral("karaoke");
    server.password = QStringLiteral("secreto");
    return server;
}

// What the panel would show, event by event.
struct Seen {
    // Stays -1 if sizeKnown is never called, which differs from the 0 expected when the server
    // gives no size or one below 1024 bytes.
    int maximum = -1;
    QStringList labels;
    // Can be shorter than labels: without a usable maximum a report has a label such as "32768
    // bytes" but no position.
    QList<int> positions;
};

// The hooks keep a reference to seen, so it must outlive the fetch. The work hook reads the
// maximum that sizeKnown stored, so the labels come out right only if the size is reported before
// the first count.
FetchHooks recordInto(Seen &seen)
{
    FetchHooks hooks;
    hooks.sizeKnown = [&seen](qint64 size) { seen.maximum = progressMaximum(size); };
    hooks.work = [&seen](qint64 count) {
        const ProgressView view = progressView(count, seen.maximum);
        seen.labels << view.label;
        if (view.position)
            seen.positions << *view.position;
    };
    return hooks;
}

// A file that cannot be opened reads as empty, the same as an empty file. The callers therefore
// also check folderEntries, which tells the two apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are listed because a half-written download has a name starting with a dot,
// ".<name>.part", and would otherwise be missed as a leftover.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Shortens just the waits for a reply and for the data connection, so that rows with a silent
// server end in a second or two; the other limits keep their defaults.
FtpTimeouts quick()
{
    FtpTimeouts t;
    t.replyMs = 1500;
    t.dataConnectMs = 1000;
    return t;
}

// A fetch that must fail with the connection message.
void expectConnectMessage(const DownloadServer &settings, const QString &media)
{
    // The empty hooks also show that a fetch runs without anyone listening to its progress. An
    // exception of another type is not caught here and fails the test.
    try {
        fetchFile(settings, kFolder, kName, media, {}, quick());
        ADD_FAILURE() << "fetched";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), kConnectMessage + settings.host);
    }
}

// In the panel's units this is 100000 / 1024 = 97, the maximum expected in the SIZE table.
constexpr int kWholeLength = 100000;

// One fetch from a scripted server playing `script` with a file of 100000
// bytes: checks that the file arrived whole and alone, and gives back the
// commands the server received.
QStringList fetchWhole(QJsonObject script, Seen &seen, bool passive = false)
{
    // Replaces any length in the caller's script, so the content check below holds for whatever
    // script is passed. The script is a copy, and the caller's table row stays unchanged.
    script.insert(QStringLiteral("length"), kWholeLength);
    ScriptedFtp server(script);
    QTemporaryDir media;
    DownloadServer settings = serverAt(server.port());
    settings.passive = passive;
    fetchFile(settings, kFolder, kName, media.path(), recordInto(seen));
    // EXPECT, not ASSERT, because the function returns a value. If the fetch throws, the exception
    // passes through and fails the calling test.
    EXPECT_EQ(readAll(media.filePath(kName)), test::scriptedBytes(kWholeLength));
    EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
    return server.commands();
}

} // namespace

TEST(Fetch, SpeaksTheConversationInOrder)
{
    ScriptedFtp server({{"length", 5000}});
    QTemporaryDir media;
    Seen seen;
    fetchFile(serverAt(server.port()), kFolder, kName, media.path(), recordInto(seen));

    const QStringList commands = server.commands();
    // Stops the test on a wrong count, since the checks below index into the list.
    ASSERT_EQ(commands.size(), 9) << commands.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(commands.mid(0, 6),
              (QStringList{"USER karaoke", "PASS secreto", "TYPE A", "CWD /lpremium/",
                           "SIZE " + kName + " [A]", "TYPE I"}));
    // The last two numbers of PORT encode the client's port, which differs from run to run, so
    // only the address part is compared.
    EXPECT_TRUE(commands[6].startsWith(QLatin1String("PORT 127,0,0,1,")));
    EXPECT_EQ(commands.mid(7), (QStringList{"RETR " + kName, "QUIT"}));
    EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
    EXPECT_EQ(readAll(media.filePath(kName)), test::scriptedBytes(5000));
}

TEST(Fetch, ProgressTable)
{
    // The server puts the real length in place of {n}. Counts arrive at multiples of 32768 bytes
    // and once more at the end, although the server sends in pieces of 1000. For 100000 bytes the
    // maximum is 97: 32768 bytes give position 32 and 32%, 65536 give 64 and 65%, 98304 give 96
    // and 98%, and the end gives 97 and 100%. A size under 1024 has maximum 0 and shows bytes, and
    // a file longer than announced stays at 100%.
    const struct {
        const char *what;
        const char *size;
        int length;
        int maximum;
        QStringList labels;
        QList<int> positions;
    } cases[] = {
        {"size refused", "550 no", 70000, 0, {"32768 bytes", "65536 bytes", "70000 bytes"}, {}},
        {"1023 bytes", "213 {n}", 1023, 0, {"1023 bytes"}, {}},
        {"1024 bytes", "213 {n}", 1024, 1, {"100%"}, {1}},
        {"5000 bytes", "213 {n}", 5000, 4, {"100%"}, {4}},
        {"100000 bytes", "213 {n}", 100000, 97, {"32%", "65%", "98%", "100%"}, {32, 64, 96, 97}},
        {"more than announced", "213 2048", 70000, 2, {"100%", "100%", "100%"}, {2, 2, 2}},
        {"empty file", "213 {n}", 0, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtp server({{"size", c.size}, {"length", c.length}, {"chunk", 1000}});
        QTemporaryDir media;
        Seen seen;
        fetchFile(serverAt(server.port()), kFolder, kName, media.path(), recordInto(seen));
        EXPECT_EQ(seen.maximum, c.maximum);
        EXPECT_EQ(seen.labels, c.labels);
        EXPECT_EQ(seen.positions, c.positions);
        EXPECT_EQ(readAll(media.filePath(kName)), test::scriptedBytes(c.length));
        // For the empty file this is the check that matters: it proves a file was created, which
        // the content comparison cannot.
        EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
    }
}

// Servers that answer unusually but within the rules.
TEST(Fetch, ServerVariantsTable)
{
    // A multi-line reply ends at the line that has the same code followed by a space, so "  reglas
    // de la casa" and "220-mas" must not be taken for its end. A 120 greeting is provisional, and
    // the client has to wait for the 220.
    const struct {
        const char *what;
        QJsonObject script;
    } cases[] = {
        {"preliminary greeting", {{"greeting", QJsonArray{"120 en un momento", "220 listo"}}}},
        {"multi-line replies",
         {{"greeting", QJsonArray{"220-Bienvenido", "  reglas de la casa", "220-mas", "220 listo"}},
          {"cwd", "250-Carpeta\r\n250-con varias\r\n250 lineas"}}},
        {"final 225", {{"final", "225 cerrado"}}},
        {"final 250", {{"final", "250 hecho"}}},
        {"RETR 125", {{"retr", "125 ya abierta"}}},
        {"foreign data connection first", {{"foreign_first", true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        fetchWhole(c.script, seen);
        // value() gives an empty string when no label was recorded, so the comparison fails
        // cleanly where last() would need a non-empty list.
        EXPECT_EQ(seen.labels.value(seen.labels.size() - 1), QStringLiteral("100%"));
    }
}

TEST(Fetch, FailureTable)
{
    const QByteArray oldCopy("copia anterior");
    // connectMessage is true for the rows that fail before the login is complete, false for those
    // that fail later. keepOld puts an earlier copy in the folder first, so the rows cover both
    // starting states.
    const struct {
        const char *what;
        QJsonObject script; // empty: no server at all
        const char *host;   // null: the scripted server's
        bool connectMessage;
        bool keepOld;
    } cases[] = {
        {"wrong password", {{"password", "otra"}}, nullptr, true, false},
        {"greeting refused", {{"greeting", QJsonArray{"421 ocupado"}}}, nullptr, true, true},
        {"preliminary then refused", {{"greeting", QJsonArray{"120 espere", "421 no"}}}, nullptr, true, false},
        {"unknown host", {}, "nadie.invalid", true, true},
        {"nobody listening", {}, "127.0.0.1", true, false},
        {"CWD refused", {{"cwd", "550 no existe"}}, nullptr, false, true},
        {"RETR 550", {{"retr", "550 no existe"}}, nullptr, false, false},
        {"no data connection", {{"connect_data", false}, {"final", QJsonValue()}}, nullptr, false, true},
        {"data cut, final 451", {{"length", 100000}, {"cut_after", 40000}, {"final", "451 abortado"}}, nullptr, false, false},
        {"no final reply", {{"final", QJsonValue()}}, nullptr, false, true},
        {"final 426", {{"final", "426 cortado"}}, nullptr, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScriptedFtp> server;
        // Stays in use for the rows with an empty script: the unknown host and the one where
        // nobody listens.
        quint16 port = test::closedPort();
        if (!c.script.isEmpty()) {
            server = std::make_unique<ScriptedFtp>(c.script);
            port = server->port();
        }
        const QString host = c.host ? QString::fromLatin1(c.host) : QStringLiteral("127.0.0.1");
        QTemporaryDir media;
        if (c.keepOld) {
            QFile old(media.filePath(kName));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(oldCopy);
        }
        QString error;
        try {
            Seen seen;
            fetchFile(serverAt(port, host), kFolder, kName, media.path(), recordInto(seen), quick());
        } catch (const Error &e) {
            error = e.text();
        }
        // An empty error means that fetchFile returned without throwing, so both branches also
        // fail on a fetch that succeeded.
        if (c.connectMessage)
            EXPECT_EQ(error, kConnectMessage + host);
        else
            EXPECT_TRUE(!error.isEmpty() && !error.startsWith(kConnectMessage)) << error.toStdString();
        // The password must not appear in a text that may be shown to the user.
        EXPECT_FALSE(error.contains(QLatin1String("secreto")));
        if (c.keepOld) {
            EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
            EXPECT_EQ(readAll(media.filePath(kName)), oldCopy);
        } else {
            EXPECT_EQ(folderEntries(media.path()), QStringList{});
        }
    }
}

TEST(Fetch, MissingSettingsGiveTheConnectionMessage)
{
    QTemporaryDir media;
    // The first entry has no settings at all; the second is complete except for port 0.
    // expectConnectMessage builds the expected text from the entry's own host, whatever that is.
    for (const DownloadServer &server : {DownloadServer{}, serverAt(0)})
        expectConnectMessage(server, media.path());
}

TEST(Fetch, LineBreaksAndPathsNeverReachTheServer)
{
    ScriptedFtp server;
    QTemporaryDir media;
    // A name that would climb out of the media folder and a folder carrying a second command must
    // both be refused. The command log at the end shows that neither call sent a single command.
    EXPECT_THROW(fetchFile(serverAt(server.port()), kFolder, QStringLiteral("../fuera.mp4"),
                           media.path(), {}, quick()),
                 Error);
    EXPECT_THROW(fetchFile(serverAt(server.port()), QStringLiteral("/a\r\nDELE x"), kName,
                           media.path(), {}, quick()),
                 Error);

    // The client itself refuses, whatever its caller checked.
    FtpClient client(quick());
    client.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    client.login(QStringLiteral("karaoke"), QStringLiteral("secreto"));
    EXPECT_THROW(client.changeDir(QStringLiteral("/a\nDELE x")), Error);
    client.quit();
    const QStringList commands = server.commands();
    // TYPE A comes from login(), as the test does not ask for it. Between it and QUIT there is no
    // trace of the refused folder change.
    EXPECT_EQ(commands, (QStringList{"USER karaoke", "PASS secreto", "TYPE A", "QUIT"}));
    EXPECT_EQ(folderEntries(media.path()), QStringList{});
}

TEST(Fetch, FromARealServerReplacingAnOldCopy)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lpremium")));
    const QByteArray content = test::scriptedBytes(300000) + QByteArray("fin");
    {
        // The inner block closes the file, so its bytes are on disk before the server offers it.
        QFile file(root.filePath(QStringLiteral("lpremium/") + kName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    test::RealFtp server(root.path(), QStringLiteral("karaoke"), QStringLiteral("secreto"));
    QTemporaryDir media;
    {
        QFile old(media.filePath(kName));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("vieja");
    }
    Seen seen;
    fetchFile(serverAt(server.port()), kFolder, kName, media.path(), recordInto(seen));
    // pyftpdlib refuses SIZE in ASCII type; asked again in image type it
    // gives the size, and the panel shows a percentage.
    EXPECT_EQ(seen.maximum, 300003 / 1024);
    EXPECT_EQ(seen.labels.last(), QStringLiteral("100%"));
    EXPECT_EQ(seen.positions.last(), 300003 / 1024);
    EXPECT_EQ(readAll(media.filePath(kName)), content);
    EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
    EXPECT_EQ(server.retrieved(), QStringList{"lpremium/" + kName});
}

TEST(Fetch, SizeRepliesTable)
{
    const QStringList plain{"SIZE " + kName + " [A]"};
    // The second SIZE comes after TYPE I, so the same question is asked again in image type. The
    // server uses its "size" reply for both types unless "size_image" is given, which is how the
    // row "refused in both" works.
    const QStringList again{"SIZE " + kName + " [A]", "TYPE I", "SIZE " + kName + " [I]"};
    const struct {
        const char *what;
        QJsonObject script;
        int maximum;
        QStringList sizeCommands;
    } cases[] = {
        {"213 in ASCII type", {{"size", "213 {n}"}}, 97, plain},
        {"refused in ASCII, given in image type",
         {{"size", "550 SIZE not allowed in ASCII mode"}, {"size_image", "213 {n}"}}, 97, again},
        {"refused in both", {{"size", "550 no"}}, 0, again},
        {"multi-line 213", {{"size", "213-Tamano del archivo\r\n213 {n}"}}, 97, plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        const QStringList commands = fetchWhole(c.script, seen);
        EXPECT_EQ(seen.maximum, c.maximum);
        // From SIZE up to the data connection, with TYPE I sent once.
        const int from = int(commands.indexOf(c.sizeCommands.first()));
        ASSERT_GE(from, 0) << commands.join(QLatin1Char('|')).toStdString();
        const QStringList tail = commands.mid(from);
        EXPECT_EQ(tail.mid(0, c.sizeCommands.size()), c.sizeCommands);
        EXPECT_EQ(tail.count(QStringLiteral("TYPE I")), 1);
        EXPECT_TRUE(tail.value(c.sizeCommands.size() + (c.sizeCommands == plain ? 1 : 0))
                        .startsWith(QLatin1String("PORT ")))
            << tail.join(QLatin1Char('|')).toStdString();
    }
}

// Servers that misbehave: each ends the fetch as a failure through a limit
// of ours, nothing new is left in the media folder and the old copy stays.
TEST(Fetch, LimitsTable)
{
    const QByteArray oldCopy("copia anterior");
    FtpTimeouts longWaits; // only the limit under test may end the fetch
    // Differs from longWaits in the idle limit alone, so the stalled row can end in 1.5 seconds
    // without shortening the other waits.
    FtpTimeouts shortIdle = longWaits;
    shortIdle.dataIdleMs = 1500;
    const struct {
        const char *what;
        QJsonObject script;
        FtpTimeouts timeouts;
        // Null stands for a failure during the greeting, where the full connection message is
        // compared instead of a part of the text.
        const char *error; // part of the client's error text
    } cases[] = {
        {"data stalls halfway", {{"length", 200000}, {"stall_after", 100000}}, shortIdle,
         "dejó de enviar datos"},
        {"endless multi-line greeting", {{"endless_greeting", true}}, longWaits, nullptr},
        {"control closed after 150", {{"close_after_retr", true}}, longWaits, "cerró la conexión"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtp server(c.script);
        QTemporaryDir media;
        {
            QFile old(media.filePath(kName));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(oldCopy);
        }
        QString error;
        try {
            fetchFile(serverAt(server.port()), kFolder, kName, media.path(), {}, c.timeouts);
        } catch (const Error &e) {
            error = e.text();
        }
        if (c.error)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        else // during the greeting: the connection message
            EXPECT_EQ(error, kConnectMessage + QStringLiteral("127.0.0.1"));
        EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
        EXPECT_EQ(readAll(media.filePath(kName)), oldCopy);
    }
}

TEST(Fetch, PassiveModeTable)
{
    const struct {
        const char *what;
        QJsonObject script;
        QStringList passiveCommands;
    } cases[] = {
        {"EPSV", {}, {"EPSV"}},
        // PASV names another address; the data goes to the server we talk to.
        {"PASV after a refused EPSV", {{"epsv", "500 no"}, {"pasv_host", "10,9,8,7"}}, {"EPSV", "PASV"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        const QStringList commands = fetchWhole(c.script, seen, true);
        EXPECT_EQ(seen.labels.last(), QStringLiteral("100%"));
        const int at = int(commands.indexOf(QStringLiteral("TYPE I")));
        ASSERT_GE(at, 0);
        // The whole rest of the log is compared, so a stray PORT in passive mode would fail the
        // test. That the data did not come from the address named by PASV follows from the whole
        // file arriving in fetchWhole.
        const QStringList expected = c.passiveCommands + QStringList{"RETR " + kName, "QUIT"};
        EXPECT_EQ(commands.mid(at + 1), expected);
    }
}

namespace {

// A real server root holding one file under /lpremium/.
QByteArray serveOneFile(const QTemporaryDir &root, int size)
{
    // Failures here are not reported on the spot; without the folder or the file the server has
    // nothing to send, and the caller's fetch fails. The file is closed on return, so start the
    // transfer after this call.
    QDir(root.path()).mkpath(QStringLiteral("lpremium"));
    const QByteArray content = test::scriptedBytes(size);
    QFile file(root.filePath(QStringLiteral("lpremium/") + kName));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return content;
}

} // namespace

TEST(Fetch, PassiveModeFromARealServer)
{
    QTemporaryDir root;
    const QByteArray content = serveOneFile(root, 250000);
    test::RealFtp server(root.path(), QStringLiteral("karaoke"), QStringLiteral("secreto"));
    QTemporaryDir media;
    DownloadServer settings = serverAt(server.port());
    settings.passive = true;
    Seen seen;
    fetchFile(settings, kFolder, kName, media.path(), recordInto(seen));
    EXPECT_EQ(readAll(media.filePath(kName)), content);
    EXPECT_EQ(seen.labels.last(), QStringLiteral("100%"));
    EXPECT_EQ(server.retrieved(), QStringList{"lpremium/" + kName});
}

// Explicit FTPS against a server that demands it on both connections, with a
// certificate made here: trusted through cafile it serves, in either mode;
// without cafile the system's store does not know it, and nothing is fetched.
TEST(Fetch, TlsFromARealServerTable)
{
    test::TestCertificate certificate;
    QTemporaryDir root;
    const QByteArray content = serveOneFile(root, 250000);
    test::RealFtp server(root.path(), QStringLiteral("karaoke"), QStringLiteral("secreto"),
                         {QStringLiteral("--tls"), certificate.certFile(), certificate.keyFile()});
    const struct {
        const char *what;
        const char *host;
        bool passive;
        bool trusted;
    } cases[] = {
        {"active, cafile", "localhost", false, true},
        {"passive, cafile", "localhost", true, true},
        {"by address, cafile", "127.0.0.1", false, true},
        {"active, system store", "localhost", false, false},
        {"passive, system store", "localhost", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir media;
        DownloadServer settings = serverAt(server.port(), QString::fromLatin1(c.host));
        settings.tls = true;
        settings.passive = c.passive;
        if (c.trusted)
            settings.cafile = certificate.certFile();
        // One server serves all rows and its count of logins keeps growing, so a refused row is
        // compared with the count just before it.
        const int loginsBefore = server.logins();
        QString error;
        Seen seen;
        try {
            fetchFile(settings, kFolder, kName, media.path(), recordInto(seen));
        } catch (const Error &e) {
            error = e.text();
        }
        // Without trust the failure comes before the login and gives the general connection
        // message, with no hint of the certificate in it.
        if (c.trusted) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(readAll(media.filePath(kName)), content);
            EXPECT_EQ(seen.labels.value(seen.labels.size() - 1), QStringLiteral("100%"));
        } else {
            EXPECT_EQ(error, kConnectMessage + settings.host);
            EXPECT_EQ(folderEntries(media.path()), QStringList{});
            // The password was never sent: the server saw no login.
            EXPECT_EQ(server.logins(), loginsBefore);
        }
    }
}

// vsftpd, like most servers, accepts a TLS data connection only when it
// resumes the control connection's session, and after the data it sends its
// close_notify and waits for ours before it closes: the download works in
// either mode all the same, each time (that close_notify once went unseen
// now and then, and the fetch waited for data that would never come).
TEST(Fetch, TlsFromVsftpdWhichDemandsTheSessionBeResumed)
{
    test::TestCertificate certificate;
    QTemporaryDir root;
    const QByteArray content = serveOneFile(root, 250000);
    test::Vsftpd server(root.path(), certificate.certFile(), certificate.keyFile());
    FtpTimeouts timeouts;
    // Should the end of the data go unseen, the fetch fails after ten idle seconds, and the error
    // check below reports it.
    timeouts.dataIdleMs = 10000;
    // Five rounds in two modes make ten fetches, since a fault that depends on timing may not show
    // in a single one.
    for (int round = 0; round < 5; ++round) {
        for (const bool passive : {true, false}) {
            SCOPED_TRACE(passive ? "passive" : "active");
            QTemporaryDir media;
            DownloadServer settings = serverAt(server.port(), QStringLiteral("localhost"));
            settings.user = QStringLiteral("anonymous");
            settings.tls = true;
            settings.passive = passive;
            settings.cafile = certificate.certFile();
            QString error;
            try {
                fetchFile(settings, kFolder, kName, media.path(), {}, timeouts);
            } catch (const Error &e) {
                error = e.text();
            }
            // ASSERT ends the test at the first failed fetch, so the remaining rounds do not wait
            // out the limit as well.
            ASSERT_EQ(error.toStdString(), "");
            EXPECT_EQ(readAll(media.filePath(kName)), content);
        }
    }
}

// A connect attempt that is never answered gives up at our own limit.
TEST(Fetch, ConnectAttemptGivesUpAtItsLimit)
{
    ScriptedFtp server({{"no_answer", true}});
    FtpTimeouts timeouts;
    // Sets the limit for the connect attempt alone. The client reports it as "sin respuesta",
    // while fetchFile, given the same limits below, turns it into the general connection message.
    timeouts.connectMs = 1500;
    FtpClient client(timeouts);
    try {
        client.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        ADD_FAILURE() << "connected to a full queue";
    } catch (const Error &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("sin respuesta"))) << e.text().toStdString();
    }
    QTemporaryDir media;
    try {
        fetchFile(serverAt(server.port()), kFolder, kName, media.path(), {}, timeouts);
        ADD_FAILURE() << "fetched from a full queue";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), kConnectMessage + QStringLiteral("127.0.0.1"));
    }
    EXPECT_EQ(folderEntries(media.path()), QStringList{});
}

// A server that cannot secure the session never sees the account: no
// fallback to plain FTP.
TEST(Fetch, TlsRefusedSendsNoAccount)
{
    // The first two replies refuse TLS. The third agrees to it, but the server is a plain script
    // and no secure session follows, so the fetch must fail there too, still without sending the
    // account.
    for (const char *auth : {"502 no", "534 politica", "234 adelante"}) {
        SCOPED_TRACE(auth);
        ScriptedFtp server({{"auth", auth}});
        DownloadServer settings = serverAt(server.port());
        settings.tls = true;
        QTemporaryDir media;
        expectConnectMessage(settings, media.path());
        const QStringList commands = server.commands();
        EXPECT_EQ(commands.value(0), QStringLiteral("AUTH TLS"));
        // The password is looked for anywhere in a command, the user name through the USER command
        // that would carry it.
        for (const QString &command : commands)
            EXPECT_FALSE(command.startsWith(QLatin1String("USER")) || command.contains(QLatin1String("secreto")))
                << command.toStdString();
        EXPECT_EQ(folderEntries(media.path()), QStringList{});
    }
}

namespace {

// Free space that never changes, and the folders it was asked about.
struct FixedFreeSpace {
    // -1 stands for free space that could not be determined; the table below expects the fetch to
    // go ahead then.
    qint64 bytes;
    QStringList asked;
    FreeSpace query()
    {
        // The returned function keeps a pointer to this object, so the object must stay alive and
        // in place for as long as the hooks are used.
        return [this](const QString &folder) {
            asked << folder;
            return bytes;
        };
    }
};

void writeOldCopy(const QTemporaryDir &media, const QByteArray &content)
{
    QFile old(media.filePath(kName));
    // A failed open passes silently here, but the callers later compare the folder and the
    // content, and a missing old copy shows there.
    if (old.open(QIODevice::WriteOnly))
        old.write(content);
}

} // namespace

// A cafile that is no regular file, or is too big, fails the fetch before
// anything else: a pipe or a device is never waited on.
TEST(Fetch, CaFileThatIsNoRegularFileFailsAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("ca.pipe"));
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("ca-grande.pem"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2 * 1024 * 1024, 'A'));
    }
    // A listening socket accepts connections at system level even if nobody calls accept, so a
    // connect by the client would be seen as pending below.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const struct {
        const char *what;
        QString cafile;
    } cases[] = {
        {"a pipe", fifo},
        {"a folder", dir.path()},
        {"a device", QStringLiteral("/dev/zero")},
        {"over the bound", big},
        {"missing", dir.filePath(QStringLiteral("no-existe.pem"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DownloadServer settings = serverAt(listener.serverPort());
        settings.tls = true;
        settings.cafile = c.cafile;
        QTemporaryDir media;
        expectConnectMessage(settings, media.path());
        // Waits a tenth of a second for a connection that must not come: the cafile has to be
        // judged before the server is contacted.
        EXPECT_FALSE(listener.waitForNewConnection(100)) << "connected with a bad cafile";
        EXPECT_EQ(folderEntries(media.path()), QStringList{});
    }
}

// With the size announced, a file that would leave the media folder's disk
// below the bound is not asked for at all; one that fits is fetched.
TEST(Fetch, AnnouncedSizeMustLeaveRoomTable)
{
    constexpr qint64 kLength = 100000;
    // The bound applies to what is left after the download. With 100000 bytes announced, free
    // space of kMinFreeBytes + 100000 leaves exactly the bound and passes; one byte less is
    // refused.
    const struct {
        const char *what;
        const char *size;
        // 5 << 30 does not fit in a 32-bit int, so the value is widened to qint64 before the
        // shift.
        qint64 free;
        bool fetched;
    } cases[] = {
        {"10 GB on a 5 GB disk", "213 10737418240", qint64(5) << 30, false},
        {"one byte short", "213 {n}", D::kMinFreeBytes + kLength - 1, false},
        {"just fits", "213 {n}", D::kMinFreeBytes + kLength, true},
        {"free space unknown", "213 10737418240", -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtp server({{"size", c.size}, {"length", int(kLength)}});
        QTemporaryDir media;
        writeOldCopy(media, "copia anterior");
        FixedFreeSpace disk{c.free, {}};
        FetchHooks hooks;
        hooks.freeSpace = disk.query();
        QString error;
        try {
            fetchFile(serverAt(server.port()), kFolder, kName, media.path(), hooks, quick());
        } catch (const Error &e) {
            error = e.text();
        }
        const QStringList commands = server.commands();
        // The question must be about the media folder itself, as its disk is the one that receives
        // the file.
        EXPECT_EQ(disk.asked.value(0), media.path());
        EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
        if (c.fetched) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(readAll(media.filePath(kName)), test::scriptedBytes(int(kLength)));
        } else {
            EXPECT_EQ(error, QLatin1String(D::kNoRoom) + kName);
            EXPECT_EQ(readAll(media.filePath(kName)), QByteArray("copia anterior"));
            // A refusal for lack of room comes before RETR, and the session still ends properly
            // with QUIT.
            EXPECT_FALSE(commands.contains("RETR " + kName)) << commands.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(commands.last(), QStringLiteral("QUIT"));
        }
    }
}

// A server that gives no size and sends more than the disk holds: the
// fetch fails once the free space falls below the bound, the old copy stays
// and nothing half-written is left. The disk here is a fake whose free space
// shrinks as the media folder's files grow.
TEST(Fetch, DiskFillingUpEndsTheFetch)
{
    constexpr int kLength = 24 * 1024 * 1024;
    // The file is 24 MB and the room 6 MB, so the bound is crossed about a quarter of the way
    // through.
    constexpr qint64 kRoom = 6 * 1024 * 1024; // above the bound, before the download
    ScriptedFtp server({{"size", "550 no"}, {"length", kLength}, {"chunk", 65536}});
    QTemporaryDir media;
    const QByteArray oldCopy("copia anterior");
    writeOldCopy(media, oldCopy);
    qint64 lowest = -1;
    FetchHooks hooks;
    hooks.freeSpace = [&](const QString &folder) {
        qint64 used = 0;
        // Hidden files count because the growing part file has a name that starts with a dot;
        // without them the free space would never shrink.
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            used += file.size();
        // The old copy's size is added back because it is part of used, so the free space starts
        // at exactly kMinFreeBytes + kRoom and falls by what the download adds.
        const qint64 free = D::kMinFreeBytes + kRoom + oldCopy.size() - used;
        // The starting value of -1 marks that nothing was asked yet; after that the smallest
        // answer is kept.
        lowest = lowest < 0 ? free : std::min(lowest, free);
        return free;
    };
    QString error;
    try {
        fetchFile(serverAt(server.port()), kFolder, kName, media.path(), hooks);
    } catch (const Error &e) {
        error = e.text();
    }
    server.commands();
    EXPECT_EQ(error, QLatin1String(D::kNoRoom) + kName);
    EXPECT_LT(lowest, D::kMinFreeBytes);
    // Looked at every few MB, so it stopped well before the end.
    EXPECT_GT(lowest, D::kMinFreeBytes - 2 * D::kFreeSpaceCheckBytes);
    EXPECT_EQ(folderEntries(media.path()), QStringList{kName});
    EXPECT_EQ(readAll(media.filePath(kName)), oldCopy);
}

// At start only the program's own leftovers go: regular files named
// ".<name>.part"; other names, folders, pipes and links stay, and so does
// what a link points to.
TEST(Fetch, StalePartFilesRemovedOthersKept)
{
    QTemporaryDir outside;
    touch(outside.filePath(QStringLiteral("ajeno.mp4")), "ajeno");
    QTemporaryDir media;
    const QStringList removed{".05_El_Rio_y_la_Cancion.mp4.part", ".x.part", ".con espacios.mp4.part"};
    // The first six are regular files that come close to the pattern: a wrong ending, no leading
    // dot, or no name between the dot and ".part", as in "..part". The last three match the
    // pattern but are a folder, a pipe and a link. The code below picks entries by index, so keep
    // the order when adding names.
    const QStringList kept{"cancion.mp4", ".x.part.bak", "x.part", ".part", "..part", ".oculta.mp4",
                           ".carpeta.mp4.part", ".tubo.mp4.part", ".enlace.mp4.part"};
    for (const QString &name : removed)
        touch(media.filePath(name), "mitad");
    for (const QString &name : {kept[0], kept[1], kept[2], kept[3], kept[4], kept[5]})
        touch(media.filePath(name), "queda");
    ASSERT_TRUE(QDir(media.path()).mkdir(kept[6]));
    ASSERT_EQ(::mkfifo(QFile::encodeName(media.filePath(kept[7])).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("ajeno.mp4")), media.filePath(kept[8])));

    removeStalePartFiles(media.path());

    // The System filter is needed for the pipe to be listed, and AllEntries for the folder;
    // folderEntries would leave out both.
    QStringList left = QDir(media.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    // Both lists are sorted in the same way, as QDir's own order need not match that of
    // QStringList::sort.
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
    // Removing through the link would have destroyed this file outside the media folder.
    EXPECT_EQ(readAll(outside.filePath(QStringLiteral("ajeno.mp4"))), QByteArray("ajeno"));
    removeStalePartFiles(media.path() + QStringLiteral("/no-existe")); // quietly nothing
}
