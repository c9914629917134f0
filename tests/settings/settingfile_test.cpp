// The setting-file codec against real files: what each byte layout reads as,
// and what a save writes and reads back.

#include "core/errors.h"
#include "core/settingfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "casename.h"

namespace {

// Puts the setting-file codec to work on real files in a fresh temporary folder for each test. Raw
// bytes are laid down and read back through readSettingFile, texts are saved and then compared
// both as bytes and as text, and the failure cases check what the thrown error says. The raw
// helpers bypass the codec, so a matching mistake in its reader and writer cannot hide. The
// permission cases need a user bound by folder rights: a run as root makes the call in a forked
// child and gets the error text back through a pipe.
QByteArray utf16(QStringConverter::Encoding encoding, const QString &text)
{
    // The encoder adds no byte order mark unless it is given WriteBom, so the cases put the mark
    // in front themselves.
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// An ASSERT macro returns from the function that holds it, so this must be void. A failure here
// ends only the helper; the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An unopenable file and an empty one both give an empty array. In the round trip it is the folder
// listing that shows the file is there.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ReadCase {
    const char *name;
    QByteArray bytes;
    QString text;
};

// GoogleTest finds PrintTo by the argument's type and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingFileRead, GivesTheWholeTextWithCrLfBreaks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Portada.txt");
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(lirana::readSettingFile(path), GetParam().text);
}

// These letters all exist in Windows-1252 too, so one text serves the UTF-16, UTF-8 and one-byte
// cases: ú is C3 BA in UTF-8 and FA in Windows-1252.
const QString kSpanish = QString::fromUtf8("C:\\Música\\Año ñ á ü");

// A mark picks the decoder; without one, valid UTF-8 is read as such and the rest as Windows-1252.
// The byte FA in cp1252_bytes can never occur in UTF-8, so that case falls through. In 80 8A 9F 81
// the last byte has no character assigned and stays U+0081. A lone CR or LF becomes CR LF while a
// CR LF pair stays one break, so "a\n\rb" holds two breaks.
INSTANTIATE_TEST_SUITE_P(
    ByteLayouts, SettingFileRead,
    ::testing::Values(
        ReadCase{"utf16le_mark", "\xFF\xFE" + utf16(QStringConverter::Utf16LE, kSpanish), kSpanish},
        ReadCase{"utf16be_mark", "\xFE\xFF" + utf16(QStringConverter::Utf16BE, kSpanish), kSpanish},
        ReadCase{"utf8_mark", "\xEF\xBB\xBF" + kSpanish.toUtf8(), kSpanish},
        // A second mark after the first is text, not a mark.
        ReadCase{"utf8_mark_twice", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", QChar(0xFEFF) + QString("a")},
        ReadCase{"utf16le_lone_lf", "\xFF\xFE" + utf16(QStringConverter::Utf16LE, "a\nb"), "a\r\nb"},
        ReadCase{"utf8_without_mark", kSpanish.toUtf8(), kSpanish},
        ReadCase{"cp1252_bytes", "C:\\M\xFAsica\\A\xF1o \xF1 \xE1 \xFC", kSpanish},
        ReadCase{"cp1252_high_controls", "\x80\x8A\x9F\x81", QString::fromUtf8("€ŠŸ\xC2\x81")},
        // Cut-off UTF-8 is not UTF-8.
        ReadCase{"utf8_cut_off", "abc\xC3", QString::fromUtf8("abcÃ")},
        ReadCase{"lone_cr", "a\rb\r", "a\r\nb\r\n"},
        ReadCase{"lone_lf", "a\nb\n\n", "a\r\nb\r\n\r\n"},
        ReadCase{"crlf_kept", "a\r\nb", "a\r\nb"},
        ReadCase{"lf_cr_pair", "a\n\rb", "a\r\n\r\nb"},
        ReadCase{"trailing_break", "/srv/cover.jpg\r\n", "/srv/cover.jpg\r\n"},
        ReadCase{"blanks_only", "  \t \r\n  ", "  \t \r\n  "},
        ReadCase{"empty", QByteArray(), QString()}),
    lirana::test::ByName());

TEST(SettingFile, MissingFileIsAClearError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Directorio.txt");
    try {
        lirana::readSettingFile(path);
        // FAIL() returns instead of throwing, so the handler below cannot take it for the expected
        // error.
        FAIL() << "no error";
    } catch (const lirana::Error &e) {
        EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
    }
}

struct RoundTrip {
    const char *name;
    // Breaks must already be CR LF here, since the reader turns a lone CR or LF into that pair and
    // the text would not come back equal.
    QString text;
    QByteArray bytes; // what lands on disk
};

void PrintTo(const RoundTrip &c, std::ostream *os)
{
    *os << c.name;
}

class SettingFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SettingFileRoundTrip, WritesExactBytesAndReadsTheSameText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Directorio.txt");
    writeBytes(path, QByteArray(300, 'x')); // an older, longer content is replaced whole
    lirana::writeSettingFile(path, GetParam().text);
    EXPECT_EQ(readBytes(path), GetParam().bytes);
    EXPECT_EQ(lirana::readSettingFile(path), GetParam().text);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Directorio.txt"})
        << "no temporary file is left";
}

// The Japanese characters and the heart have no Windows-1252 byte and force the whole text into
// UTF-8; the ú alone would not.
const QString kBeyond1252 = QString::fromUtf8("/home/ana/Música/日本の歌 ❤");

// Windows-1252 without a mark is the first choice; marked UTF-8 is taken when the text does not
// fit or would read back differently. "xé©¬" would be 78 E9 A9 AC, where E9 A9 AC is also one
// three-byte UTF-8 character, and "ÿþa" would begin with FF FE, the UTF-16 mark. U+DCF1 carries
// the raw byte F1, which lands in the file as itself even after the UTF-8 mark.
INSTANTIATE_TEST_SUITE_P(
    Paths, SettingFileRoundTrip,
    ::testing::Values(
        RoundTrip{"ascii", "/home/ana/LMUSIC", "/home/ana/LMUSIC"},
        RoundTrip{"spanish", QString::fromUtf8("/home/ana/Canción ñ á ü"),
                  "/home/ana/Canci\xF3n \xF1 \xE1 \xFC"},
        RoundTrip{"euro_fits_cp1252", QString::fromUtf8("/srv/5€"), "/srv/5\x80"},
        RoundTrip{"beyond_cp1252", kBeyond1252, "\xEF\xBB\xBF" + kBeyond1252.toUtf8()},
        RoundTrip{"spaces", " /mis canciones/ a  b ", " /mis canciones/ a  b "},
        // Windows-1252 bytes that would read back as other text take the mark.
        RoundTrip{"cp1252_bytes_valid_utf8", QString::fromUtf8("/m/xé©¬"),
                  "\xEF\xBB\xBF" "/m/x\xC3\xA9\xC2\xA9\xC2\xAC"},
        RoundTrip{"starts_like_utf16_mark", QString::fromUtf8("ÿþa"), "\xEF\xBB\xBF\xC3\xBF\xC3\xBE" "a"},
        // A name's bytes that are not UTF-8 are written as themselves.
        RoundTrip{"escaped_name_bytes", QString::fromUtf8("/m/k") + QChar(0xDCF1) + ".mp4",
                  "\xEF\xBB\xBF/m/k\xF1.mp4"},
        RoundTrip{"empty", QString(), QByteArray()}),
    lirana::test::ByName());

// Every path that can be saved comes back exactly at the next start.
class SettingFileAwkwardPath : public ::testing::TestWithParam<QString> {};

// Only the text that comes back counts here. Which layout the writer picked shows up in the hex
// dump when the comparison fails.
TEST_P(SettingFileAwkwardPath, ComesBackExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Directorio.txt");
    lirana::writeSettingFile(path, GetParam());
    EXPECT_EQ(lirana::readSettingFile(path), GetParam()) << readBytes(path).toHex(' ').toStdString();
}

// The last two paths carry raw name bytes as lone surrogates: U+DCF1 is F1, U+DCE9 is E9. Two in a
// row, and one just before a closing CR LF, check that each is restored by itself and that the
// break survives.
INSTANTIATE_TEST_SUITE_P(
    Paths, SettingFileAwkwardPath,
    ::testing::Values(QString::fromUtf8("/home/ana/xé©¬"),           // 78 E9 A9 AC: also UTF-8
                      QString::fromUtf8("/srv/Ã©"),                   // C3 A9: also UTF-8
                      QString::fromUtf8("ï»¿/srv/a"),                 // the UTF-8 mark's bytes
                      QString::fromUtf8("ÿþ/srv/a"),                  // the UTF-16 LE mark's bytes
                      QString::fromUtf8("þÿ/srv/a"),                  // the UTF-16 BE mark's bytes
                      QString(QChar(0xFEFF)) + "/srv/a",              // a real mark as text
                      QString::fromUtf8("/srv/Ã"),                    // C3 alone: not UTF-8
                      QString::fromUtf8("/srv/€ ‚ ƒ „"),              // the high table
                      QString::fromUtf8("/srv/Müller/日本"),
                      QString::fromUtf8("/srv/") + QChar(0x81) + QChar(0x9D),  // unassigned bytes
                      QString::fromUtf8("/m/k") + QChar(0xDCF1) + QChar(0xDCE9),
                      QString::fromUtf8("/m/é") + QChar(0xDCFF) + "\r\n"));

TEST(SettingFile, FileLargerThanAnyPathIsRefusedBeforeReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Portada.txt");
    writeBytes(path, QByteArray(64 * 1024, 'a'));
    EXPECT_EQ(lirana::readSettingFile(path).size(), 64 * 1024) << "the limit itself is allowed";
    // 20 MiB is 320 times the 64 KiB just accepted. The handler takes FileTooLargeError alone, so
    // an ordinary read error would escape it and fail the test.
    writeBytes(path, QByteArray(20 * 1024 * 1024, 'a'));
    try {
        lirana::readSettingFile(path);
        FAIL() << "no error";
    } catch (const lirana::FileTooLargeError &e) {
        EXPECT_TRUE(e.text().contains("Portada.txt")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("demasiado grande")) << e.text().toStdString();
    }
}

// Runs call with the rights of an ordinary user, in a child process when
// this one is root (root writes into read-only folders), and gives back the
// error text it threw.
QString errorAsOrdinaryUser(const std::function<void()> &call)
{
    const auto errorOf = [&call] {
        try {
            call();
        } catch (const lirana::Error &e) {
            return e.text();
        }
        // No error comes back as an empty text, which then differs from the expected message.
        return QString();
    };
    // An ordinary user already meets the folder rights, so the call can run right here.
    if (::geteuid() != 0)
        return errorOf();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return QStringLiteral("pipe");
    // The child works on a copy of the memory, so nothing call changes or throws there reaches the
    // parent except the bytes sent through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        ::close(pipeEnds[0]);
        // The group has to change first: after setuid the process no longer has the right to
        // change it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(1);
        const QByteArray text = errorOf().toUtf8();
        // The child leaves through _exit, which runs no destructors or exit handlers. It therefore
        // neither deletes the parent's temporary folder nor carries on with the remaining tests.
        const ssize_t written = ::write(pipeEnds[1], text.constData(), size_t(text.size()));
        ::_exit(written == text.size() ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    QByteArray text;
    char buffer[4096];
    // read() gives 0 only when every write end is closed, hence the parent closes its own copy
    // first. Reading before waitpid also keeps a child with a long text from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

struct SystemErrorCase {
    const char *name;
    // May run in a forked child, so it can show its outcome only by throwing lirana::Error.
    std::function<void(const QString &folder)> call;
    const char *expected; // %1: the folder
};

void PrintTo(const SystemErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class SystemErrorInSpanish : public ::testing::TestWithParam<SystemErrorCase> {};

TEST_P(SystemErrorInSpanish, NamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Config");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Others may reach the folder, not write in it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther);
    // Write is withheld from the owner too, so the save is refused even when the tests run as the
    // ordinary user who made the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther);
    const QString error = errorAsOrdinaryUser([&] { GetParam().call(folder); });
    EXPECT_EQ(error, QString::fromUtf8(GetParam().expected).arg(folder));
    // Deleting anything left in the folder needs the write right back before QTemporaryDir cleans
    // up. The check above is an EXPECT, so this line runs after a mismatch as well.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A message is made of the failed action, the full path in quotes and the reason. Reading says
// "abrir" and saving says "crear", so the two are told apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemErrorInSpanish,
    ::testing::Values(
        SystemErrorCase{"missing_file",
                        [](const QString &folder) { lirana::readSettingFile(folder + "/Portada.txt"); },
                        "No se puede abrir el archivo \"%1/Portada.txt\". No existe el archivo o "
                        "la carpeta"},
        SystemErrorCase{"read_only_folder",
                        [](const QString &folder) {
                            lirana::writeSwitchSetting(folder + "/Volumen.txt", true);
                        },
                        "No se puede crear el archivo \"%1/Volumen.txt\". Permiso denegado"},
        SystemErrorCase{"folder_in_the_files_place",
                        [](const QString &folder) { lirana::readSettingFile(folder); },
                        "No se puede abrir el archivo \"%1\". No es un archivo"}),
    lirana::test::ByName());

TEST(SettingFile, SaveIntoMissingFolderFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Config");
    try {
        lirana::writeSettingFile(folder + "/Portada.txt", "/x.jpg");
        FAIL() << "no error";
    } catch (const lirana::Error &e) {
        EXPECT_TRUE(e.text().contains("Portada.txt")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(folder)) << e.text().toStdString();
    }
    // Saving never makes the missing folder itself. The chooser tests on the main window count on
    // the same rule when "Config" is gone.
    EXPECT_FALSE(QFile::exists(folder));
}

} // namespace
