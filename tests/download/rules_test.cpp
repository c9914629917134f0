// The pure rules of the downloads: reply parsing, the SIZE reply, progress,
// file names and the server settings file.

#include "app/errors.h"
#include "download/downloadserver.h"
#include "download/fetch.h"
#include "download/ftpreply.h"
#include "download/progress.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lirana;

namespace {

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
    EXPECT_FALSE(parser.feed(QStringLiteral("230 no es el final")));
    const auto reply = parser.feed(QStringLiteral("220 listo"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, 220);
    EXPECT_EQ(reply->lines.size(), 5);
    EXPECT_EQ(reply->text(), QStringLiteral("Bienvenido"));
    // The parser is ready for the next reply.
    EXPECT_EQ(parser.feed(QStringLiteral("200"))->code, 200);
}

TEST(FtpReplyParser, RejectsLinesThatBeginNoReply)
{
    for (const char *line : {"", "22 corto", "abc texto", "220x", "099 bajo"}) {
        FtpReplyParser parser;
        EXPECT_THROW(parser.feed(QString::fromLatin1(line)), Error) << line;
    }
}

TEST(SizeFromReply, Table)
{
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
}

TEST(Progress, MaximumAndViewTable)
{
    EXPECT_EQ(progressMaximum(-1), 0);
    EXPECT_EQ(progressMaximum(1023), 0);
    EXPECT_EQ(progressMaximum(1024), 1);
    EXPECT_EQ(progressMaximum(100000), 97);
    EXPECT_EQ(progressMaximum(qint64(1) << 50), INT_MAX);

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
}

TEST(DownloadServerFile, DefaultsMissingFileAndBadPort)
{
    QTemporaryDir dir;
    EXPECT_TRUE(readDownloadServer(dir.filePath(QStringLiteral("nada.ini"))).host.isEmpty());

    const struct { const char *text; quint16 port; } cases[] = {
        {"[servidor]\nhost=h\n", 21},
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
