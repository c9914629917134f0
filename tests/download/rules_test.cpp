// The pure rules of the downloads: reply parsing, the SIZE reply, progress,
// file names and the server settings file.

#include "core/errors.h"
#include "download/downloadserver.h"
#include "download/fetch.h"
#include "download/ftpreply.h"
#include "download/progress.h"

#include <QFile>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lirana;

namespace {

// The line must be a complete one-line reply, since the optional is dereferenced without a test.
FtpReply single(const QString &line)
{
    FtpReplyParser parser;
    return *parser.feed(line);
}

} // namespace

TEST(FtpReplyParser, MultiLineReplyEndsAtItsCodeAndABlank)
{
    FtpReplyParser parser;
    EXPECT_FALSE(parser.feed(QStringLiteral("220-Bienvenido")));
    EXPECT_FALSE(parser.feed(QStringLiteral("   texto libre")));
    EXPECT_FALSE(parser.feed(QStringLiteral("220-otra")));
    // Its code differs from the opening 220, so the blank after it ends nothing and it counts as a
    // line of the reply.
    EXPECT_FALSE(parser.feed(QStringLiteral("230 no es el final")));
    const auto reply = parser.feed(QStringLiteral("220 listo"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, 220);
    EXPECT_EQ(reply->lines.size(), 5);
    EXPECT_EQ(reply->text(), QStringLiteral("Bienvenido"));
    // The parser is ready for the next reply.
    EXPECT_EQ(parser.feed(QStringLiteral("200"))->code, 200);
}

TEST(FtpReplyParser, TakesRepliesFromBytesAsTheyCome)
{
    FtpReplyParser parser;
    // Two whole lines and the start of a third: take() removes the whole ones from the buffer,
    // remembers the open reply and leaves 22 behind.
    QByteArray bytes("220-Hola\r\n  mas texto\r\n22");
    EXPECT_FALSE(parser.take(bytes));
    EXPECT_EQ(bytes, QByteArray("22"));
    bytes += "0 listo\r\n331 clave\n150 ";
    const auto greeting = parser.take(bytes);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->code, 220);
    EXPECT_EQ(greeting->lines.size(), 3);
    // This reply was already in the buffer; one call to take() returns at most one reply, so
    // callers repeat it until nothing comes.
    const auto next = parser.take(bytes);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->code, 331);
    EXPECT_FALSE(parser.take(bytes));
    EXPECT_EQ(bytes, QByteArray("150 "));
}

// However a server goes on, a reply fails within a few KB.
TEST(FtpReplyParser, LimitsTable)
{
    const QByteArray longLine = "220-" + QByteArray(4000, 'x') + "\r\n";
    const struct {
        const char *what;
        QByteArray chunk; // sent again and again
        bool firstLineOk;
    } cases[] = {
        {"endless multi-line reply of long lines", longLine, true},
        {"endless multi-line reply of short lines", "220-x\r\n", true},
        {"a line without end", QByteArray(1000, 'y'), false},
        {"one overlong line", "220 " + QByteArray(5000, 'z') + "\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FtpReplyParser parser;
        QByteArray inbox;
        int fed = 0;
        bool failed = false;
        // A throw skips ++fed, so fed counts only the chunks accepted before it: failing on the
        // third leaves fed at 2, and fed + 1 gives the 3 chunks sent. The 100000 rounds only stop
        // a parser that never throws; failed then stays false.
        try {
            for (; fed < 100000; ++fed) {
                inbox += c.chunk;
                EXPECT_FALSE(parser.take(inbox));
            }
        } catch (const Error &) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        const qint64 bytesFed = qint64(fed + 1) * c.chunk.size();
        EXPECT_LE(bytesFed, 3 * FtpReplyParser::kMaxReplyBytes);
        EXPECT_LE(inbox.size(), FtpReplyParser::kMaxLineBytes + c.chunk.size());
    }
    // Within the limits all is well.
    FtpReplyParser parser;
    QByteArray inbox;
    for (int i = 0; i < 50; ++i)
        inbox += "220-linea " + QByteArray::number(i) + "\r\n";
    inbox += "220 listo\r\n";
    const auto reply = parser.take(inbox);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->lines.size(), 51);
}

// The cases are an empty line, a code of two digits, no digits, no blank or dash after the code,
// and a code below 100. Each gets a new parser, because inside an open multi-line reply free text
// is accepted.
TEST(FtpReplyParser, RejectsLinesThatBeginNoReply)
{
    for (const char *line : {"", "22 corto", "abc texto", "220x", "099 bajo"}) {
        FtpReplyParser parser;
        EXPECT_THROW(parser.feed(QString::fromLatin1(line)), Error) << line;
    }
}

TEST(SizeFromReply, Table)
{
    // A size is the last word of a 213 reply, and only if it is all digits, so 5000 bytes and 12ab
    // fail while tamano 5000 passes. Zero is a real size; -1 means none. 8589934592 is 2^33, which
    // needs 64 bits.
    const struct { const char *line; qint64 size; } cases[] = {
        {"213 5000", 5000},
        {"213   5000  ", 5000},
        {"213 tamano 5000", 5000},
        {"213 0", 0},
        {"213 8589934592", 8589934592LL},
        {"550 no existe", -1},
        {"500 SIZE desconocido", -1},
        {"213 ", -1},
        {"213 cinco", -1},
        {"213 -5", -1},
        {"213 5000 bytes", -1},
        {"213 12ab", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeFromReply(single(QString::fromLatin1(c.line))), c.size) << c.line;

    // Of a multi-line 213 reply, the last line counts.
    FtpReplyParser parser;
    QByteArray bytes("213-Tamano\r\n213 5000\r\n");
    EXPECT_EQ(sizeFromReply(*parser.take(bytes)), 5000);
    bytes = "213-5000\r\n213 fin\r\n";
    EXPECT_EQ(sizeFromReply(*parser.take(bytes)), -1);
}

TEST(Progress, MaximumAndViewTable)
{
    // The maximum is the size in whole KiB, 100000 / 1024 = 97, capped at INT_MAX. An unknown size
    // or one below 1 KiB gives 0, for no known end.
    EXPECT_EQ(progressMaximum(-1), 0);
    EXPECT_EQ(progressMaximum(1023), 0);
    EXPECT_EQ(progressMaximum(1024), 1);
    EXPECT_EQ(progressMaximum(100000), 97);
    EXPECT_EQ(progressMaximum(qint64(1) << 50), INT_MAX);

    // The count is cut to KiB and capped at the maximum: 65536 is 64, and 64 * 100 / 97 = 65.9
    // shows as 65%. With maximum 0 there is no position, written as -1 here, and the label counts
    // bytes.
    const struct { qint64 count; int maximum; int position; const char *label; } cases[] = {
        {73728, 0, -1, "73728 bytes"},
        {1023, 0, -1, "1023 bytes"},
        {1024, 1, 1, "100%"},
        {5000, 4, 4, "100%"},
        {32768, 97, 32, "32%"},
        {65536, 97, 64, "65%"},
        {98304, 97, 96, "98%"},
        {100000, 97, 97, "100%"},
        {900000, 97, 97, "100%"}, // more than announced
        {1000, 97, 0, "0%"},
        {qint64(1) << 42, INT_MAX, INT_MAX, "100%"},
    };
    for (const auto &c : cases) {
        const ProgressView view = progressView(c.count, c.maximum);
        EXPECT_EQ(view.label, QString::fromLatin1(c.label)) << c.count;
        EXPECT_EQ(view.position.value_or(-1), c.position) << c.count;
    }
}

TEST(FileNames, OnlyBareNamesPass)
{
    for (const char *good : {"01_La_Luna.mp4", "a.mp4", "canción ñ.mp4", ".oculto"})
        EXPECT_TRUE(isBareFileName(QString::fromUtf8(good))) << good;
    // Separators, two dots in a row and control characters are refused anywhere in the name. A
    // line break would end the FTP command and begin another, as in the RETR case.
    for (const char *bad : {"", ".", "..", "../x.mp4", "a/b.mp4", "a\\b.mp4", "/abs.mp4",
                            "a..b.mp4", "a\rb.mp4", "a\nRETR b", "tab\t.mp4"})
        EXPECT_FALSE(isBareFileName(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(isBareFileName(QStringLiteral("del") + QChar(0x7f)));
    const QString part = partFileName(QStringLiteral("01_x.mp4"));
    EXPECT_TRUE(part.startsWith(QLatin1Char('.')));
    EXPECT_FALSE(part.endsWith(QLatin1String(".mp4")));
}

TEST(DownloadServerFile, ReadsKeysAndKeepsTheFileToItsOwner)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Servidor.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // To read this, the parser has to skip the byte order mark, ignore host in [otra], match
    // section and key names without regard to case and cut the blanks around values. The value
    // after the first = keeps its further =, ; and quotes.
    file.write("\xEF\xBB\xBF; comentario\r\n[otra]\r\nhost=no.este\r\n"
               "[Servidor]\r\nHost = ftp.example.net \r\nport=2121\r\nuser=karaoke\r\n"
               "password= p=a;s,s \"x\" \r\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    const DownloadServer server = readDownloadServer(path);
    EXPECT_EQ(server.host, QStringLiteral("ftp.example.net"));
    EXPECT_EQ(server.port, 2121);
    EXPECT_EQ(server.user, QStringLiteral("karaoke"));
    EXPECT_EQ(server.password, QStringLiteral("p=a;s,s \"x\""));
    const auto perms = QFile::permissions(path);
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                          | QFileDevice::WriteOther));
    EXPECT_FALSE(server.passive);
    EXPECT_FALSE(server.tls);
    EXPECT_EQ(server.cafile, QString());
}

namespace {

mode_t modeOf(const QString &path)
{
    // lstat looks at a link itself, not its target. The mask drops the file type, and 0 stands for
    // failure.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The umask can cut the mode of a new file, so it is set explicitly, and after writing, as it
    // may be read-only. A failed ASSERT leaves only this function, not the test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

// Narrowing takes group and other bits away and nothing else; a link is read
// but neither it nor the file it points to is changed.
TEST(DownloadServerFile, NarrowingTable)
{
    // Only bits are removed, so 0444 becomes 0400 and never gains owner write.
    const struct { mode_t before, after; } cases[] = {
        {0644, 0600}, {0444, 0400}, {0600, 0600}, {0400, 0400}, {0640, 0600}, {0666, 0600},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Servidor.ini"));
    for (const auto &c : cases) {
        // The second and fourth rows leave the file at 0400; opening that for writing works
        // because the tests run as root.
        writeFile(path, "[servidor]\nhost=h\n", c.before);
        EXPECT_EQ(readDownloadServer(path).host, QStringLiteral("h"));
        EXPECT_EQ(modeOf(path), c.after) << std::oct << c.before;
    }

    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("compartido.ini"));
    writeFile(target, "[servidor]\nhost=enlazado\n", 0444);
    const QString link = dir.filePath(QStringLiteral("Enlace.ini"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(readDownloadServer(link).host, QStringLiteral("enlazado"));
    EXPECT_EQ(modeOf(target), mode_t(0444));
}

TEST(DownloadServerFile, OptInKeysAndOversizedFile)
{
    const DownloadServer on = parseDownloadServer(
        "[servidor]\nhost=h\npassive=yes\ntls=YES\ncafile=/etc/ca.pem\nport=\n");
    EXPECT_TRUE(on.passive);
    EXPECT_TRUE(on.tls);
    EXPECT_EQ(on.cafile, QStringLiteral("/etc/ca.pem"));
    EXPECT_EQ(on.port, 21);
    const DownloadServer off = parseDownloadServer("[servidor]\nhost=h\npassive=no\ntls=quizas\n");
    EXPECT_FALSE(off.passive);
    EXPECT_FALSE(off.tls);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Servidor.ini"));
    // host is near the start, yet the result is empty: a file over the limit is refused whole, not
    // read in part.
    writeFile(path, "[servidor]\nhost=h\n;" + QByteArray(200 * 1024, 'x') + "\n", 0600);
    EXPECT_EQ(readDownloadServer(path).host, QString());
}

TEST(DownloadServerFile, DefaultsMissingFileAndBadPort)
{
    QTemporaryDir dir;
    EXPECT_TRUE(readDownloadServer(dir.filePath(QStringLiteral("nada.ini"))).host.isEmpty());

    // A port left out or blank means 21; a given one outside 1 to 65535 or not a number means 0,
    // while host is kept. 70000 must not wrap to 4464 in 16 bits.
    const struct { const char *text; quint16 port; } cases[] = {
        {"[servidor]\nhost=h\n", 21},
        {"[servidor]\nhost=h\nport=\n", 21},
        {"[servidor]\nhost=h\nport=  \n", 21},
        {"[servidor]\nhost=h\nport=0\n", 0},
        {"[servidor]\nhost=h\nport=70000\n", 0},
        {"[servidor]\nhost=h\nport=veintiuno\n", 0},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        const DownloadServer server = readDownloadServer(path);
        EXPECT_EQ(server.host, QStringLiteral("h"));
        EXPECT_EQ(server.port, c.port) << c.text;
    }
}
