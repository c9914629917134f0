// The control panel, the cover picture and the setting files, through the
// main window on a temporary program folder: real files, fake dialogs.

#include "widgets/controls.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"
#include "app/tform1.h"
#include "playback/filelistbox.h"
#include "fixtures.h"
#include "settings/picture.h"
#include "settings/picturebox.h"
#include "core/settingfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

#include "casename.h"


namespace {

using lirana::test::FormFixture;

// Runs the main window on a temporary program folder and checks what its path fields, memo, cover
// and playlist show. The start-up tests write the setting files and then call restart(), since the
// files take effect at the start. The chooser tests queue answers in the fake dialogs before the
// click that takes them, then compare the fields, the saved bytes and the reported errors, often
// across another restart. The last tests send mouse events to the control panel, which needs a
// real display, and read painted pixels from the cover screen.
const QSize kPictureSize(80, 60);

QImage builtInCover()
{
    QFile resource(":/lirana/portada.jpg");
    resource.open(QIODevice::ReadOnly);
    // QImage compares by content, so this separately decoded copy can equal the picture the window
    // holds.
    return lirana::decodeJpeg(resource.readAll());
}

// mkpath also makes missing parents and accepts a folder that is already there, so calling this
// twice does no harm. The path is handed back so that calls can be nested.
QString makeFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

// A picture file of kPictureSize in the type its name says.
QString makePicture(const QString &path)
{
    makeFolder(QFileInfo(path).absolutePath());
    // The size is how the tests know a picture from a file apart from the built-in one, so the two
    // sizes must differ.
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString type = QFileInfo(path).suffix().toLower();
    // Qt has no GIF writer, so a ".gif" file gets PNG data. That suits the cases that use it,
    // because they expect a refusal over the extension and not over the content.
    if (!image.save(path, type == "gif" ? "png" : type.toLatin1().constData()))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A picture file cut in half: its data ends in the middle.
QString makeCutPicture(const QString &path)
{
    makePicture(path);
    QFile file(path);
    // resize() works on the closed file by its name. The extension and the first bytes stay those
    // of a real picture; only the second half is gone.
    file.resize(file.size() / 2);
    return path;
}

// Reads past the codec, so what a chooser saved can be compared byte for byte. A missing file
// gives an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Encoding { Cp1252, Utf8, Utf8Mark, Utf16LeMark, Utf16BeMark };

QByteArray encoded(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Cp1252:
        return text.toLatin1(); // the texts used here lie in Latin-1
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Mark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16LeMark:
        // The encoder writes no mark of its own by default, so it is put in front here. The
        // QByteArray around encode() turns its lazy result into bytes while the temporary encoder
        // still exists.
        return "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text));
    case Encoding::Utf16BeMark:
        return "\xFE\xFF" + QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(text));
    }
    // Every enumerator returns above; this covers a value outside the enum.
    return {};
}

// "{P}" in a case's texts stands for the program folder.
QString inFolder(const FormFixture &f, const QString &text)
{
    QString out = text;
    // The texts put no slash after the mark, so the folder's path has to end in one. Otherwise
    // "{P}LMUSIC" would name something beside the program folder instead of inside it.
    return out.replace("{P}", f.folder.path());
}

void writeSetting(const FormFixture &f, const char *file, const QByteArray &bytes)
{
    lirana::test::touch(f.folder.file(file), bytes);
}

// ---- start-up loading

struct StartCase {
    const char *name;
    // No value and an empty text are different cases: the first writes no file, the second an
    // empty one. Both lead to the default cover, but the empty file also clears Memo1.
    std::optional<QString> cover;   // cover setting file; none: missing
    Encoding coverEncoding;
    // Here the difference reaches the field itself: a missing file gives the media folder in
    // Edit22, an empty one leaves Edit22 empty.
    std::optional<QString> folder;  // folder setting file; none: missing
    // Expected texts, with "{P}" still to be filled in. Memo1 ends up with the raw text of the
    // last setting file read: the folder's if there is one, else the cover's, else its initial
    // text.
    QString edit18, edit22, memo1;
    bool pictureLoaded;             // else the built-in picture stays
};

void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, ReadsAndAppliesTheSettingFiles)
{
    const StartCase &c = GetParam();
    FormFixture f(true, false);
    // The picture and the folder exist in every case, whether it names them or not, so the outcome
    // depends on the setting texts alone.
    makePicture(f.folder.file(QString::fromUtf8("Fotos ñ/portada.png")));
    makeFolder(f.folder.file("Canciones"));
    // "{P}" is filled in before encoding, so the whole path lies in the case's encoding, the
    // program folder's part included.
    if (c.cover)
        writeSetting(f, "Config/Portada.txt", encoded(inFolder(f, *c.cover), c.coverEncoding));
    if (c.folder)
        writeSetting(f, "Config/Directorio.txt", inFolder(f, *c.folder).toUtf8());
    // The default cover, told apart from the built-in one by its size.
    makePicture(f.folder.file("Imagen/portada.jpg"));

    f.restart();

    // Also holds for the cases whose cover names no file: that is no error, and the built-in
    // picture simply stays.
    EXPECT_EQ(f.dialogs->errors(), QStringList());
    EXPECT_EQ(f.form->Edit18->text(), inFolder(f, c.edit18));
    EXPECT_EQ(f.form->Edit22->text(), inFolder(f, c.edit22));
    EXPECT_EQ(f.form->Memo1->text(), inFolder(f, c.memo1));
    if (c.pictureLoaded)
        EXPECT_EQ(f.form->Image1->picture().size(), kPictureSize);
    else
        EXPECT_EQ(f.form->Image1->picture(), builtInCover());
    // A blank folder setting points the playlist nowhere: it keeps the media folder.
    const QString applied = c.edit22.isEmpty() ? "{P}LMUSIC" : c.edit22;
    // QDir compares the folders and not their spelling, so a slash at the end makes no difference.
    EXPECT_EQ(QDir(f.form->FileListBox1->Directory()), QDir(inFolder(f, applied)));
}

const QString kCover = QString::fromUtf8("{P}Fotos ñ/portada.png");
const QString kDefaultCover = "{P}Imagen/portada.jpg";
// Stays in Memo1 when neither setting file exists, because no read has replaced it.
const QString kInitialMemo = "Memo1\r\n";

// A cover text of blanks counts as unset, yet Memo1 keeps it as read. Any other text is used
// untrimmed: with a break at its end the path finds no file, and the built-in picture stays. The
// lone LF case expects CR LF in both Edit18 and Memo1, since the reader has already changed the
// break by then.
INSTANTIATE_TEST_SUITE_P(
    Files, StartUp,
    ::testing::Values(
        StartCase{"no_files", {}, Encoding::Utf8, {}, kDefaultCover, "{P}LMUSIC", kInitialMemo, true},
        StartCase{"cover_utf8", kCover, Encoding::Utf8, {}, kCover, "{P}LMUSIC", kCover, true},
        StartCase{"cover_cp1252", kCover, Encoding::Cp1252, {}, kCover, "{P}LMUSIC", kCover, true},
        StartCase{"cover_utf8_mark", kCover, Encoding::Utf8Mark, {}, kCover, "{P}LMUSIC", kCover, true},
        StartCase{"cover_utf16le", kCover, Encoding::Utf16LeMark, {}, kCover, "{P}LMUSIC", kCover, true},
        StartCase{"cover_utf16be", kCover, Encoding::Utf16BeMark, {}, kCover, "{P}LMUSIC", kCover, true},
        // The break is part of the path: no file has that name.
        StartCase{"cover_trailing_break", kCover + "\r\n", Encoding::Utf8, {}, kCover + "\r\n",
                  "{P}LMUSIC", kCover + "\r\n", false},
        StartCase{"cover_lone_lf", kCover + "\n", Encoding::Utf8, {}, kCover + "\r\n", "{P}LMUSIC",
                  kCover + "\r\n", false},
        StartCase{"cover_blanks", " \r\n\t ", Encoding::Utf8, {}, kDefaultCover, "{P}LMUSIC",
                  " \r\n\t ", true},
        StartCase{"cover_empty", "", Encoding::Utf8, {}, kDefaultCover, "{P}LMUSIC", "", true},
        // Taken from the program folder, never the current directory.
        StartCase{"cover_relative", QString::fromUtf8("Fotos ñ/portada.png"), Encoding::Utf8, {},
                  QString::fromUtf8("Fotos ñ/portada.png"), "{P}LMUSIC",
                  QString::fromUtf8("Fotos ñ/portada.png"), true},
        StartCase{"cover_names_no_file", "{P}nada.jpg", Encoding::Utf8, {}, "{P}nada.jpg",
                  "{P}LMUSIC", "{P}nada.jpg", false},
        StartCase{"folder_set", {}, Encoding::Utf8, "{P}Canciones", kDefaultCover, "{P}Canciones",
                  "{P}Canciones", true},
        StartCase{"folder_blanks", {}, Encoding::Utf8, "   ", kDefaultCover, "", "   ", true},
        StartCase{"folder_empty", {}, Encoding::Utf8, "", kDefaultCover, "", "", true},
        StartCase{"both", kCover, Encoding::Cp1252, "{P}Canciones", kCover, "{P}Canciones",
                  "{P}Canciones", true}),
    lirana::test::ByName());

struct StartFailure {
    const char *name;
    const char *coverFile;
    // Writes the picture at the path it is given and returns that path, which then goes into the
    // cover setting.
    QString (*make)(const QString &path);
    // May hold "{P}". For the cut pictures the reason after the colon is left open.
    const char *errorStart; // the report's text begins so
};

void PrintTo(const StartFailure &c, std::ostream *os)
{
    *os << c.name;
}

class StartUpFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartUpFailure, IsReportedAndStopsTheLoading)
{
    const StartFailure &c = GetParam();
    FormFixture f(true, false);
    const QString cover = c.make(f.folder.file(QString::fromUtf8(c.coverFile)));
    writeSetting(f, "Config/Portada.txt", cover.toUtf8());
    // This folder setting is a good one, so an empty Edit22 further down can only mean that
    // loading stopped at the cover.
    writeSetting(f, "Config/Directorio.txt", makeFolder(f.folder.file("Canciones")).toUtf8());

    f.restart();

    // Must be an ASSERT: the next line takes the first entry, which an empty list does not have.
    ASSERT_EQ(f.dialogs->errors().size(), 1);
    const QString error = f.dialogs->errors().constFirst();
    EXPECT_TRUE(error.startsWith(inFolder(f, c.errorStart))) << error.toStdString();
    EXPECT_EQ(f.form->Image1->picture(), builtInCover());
    // Memo1 has the path while Edit18 is still empty, which fixes the order at start-up: the file
    // is read into the memo, the picture is loaded, and only then is the field filled.
    EXPECT_EQ(f.form->Edit18->text(), "");
    EXPECT_EQ(f.form->Edit22->text(), "");
    EXPECT_EQ(f.form->Memo1->text(), cover);
}

// The GIF case stops at the extension although its data is a whole PNG. The two cut files get past
// that check and fail while being decoded.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StartUpFailure,
    ::testing::Values(
        StartFailure{"gif", "Fotos ñ/portada.gif", makePicture,
                     "Unknown picture file extension (.gif)"},
        StartFailure{"cut_jpeg", "Fotos ñ/portada.jpg", makeCutPicture,
                     "No se puede leer la imagen \"{P}Fotos ñ/portada.jpg\": "},
        StartFailure{"cut_png", "Fotos ñ/portada.png", makeCutPicture,
                     "No se puede leer la imagen \"{P}Fotos ñ/portada.png\": "}),
    lirana::test::ByName());

TEST(StartUpFolder, NamingAMissingFolderIsTheLastStep)
{
    FormFixture f(true, false);
    writeSetting(f, "Config/Directorio.txt", f.folder.file("Desaparecida").toUtf8());
    f.restart();
    EXPECT_EQ(f.form->Edit18->text(), f.folder.file("Imagen/portada.jpg"));
    // The field takes the name before the playlist tries the folder. That is why it shows a folder
    // that does not exist while the playlist stays on the media folder.
    EXPECT_EQ(f.form->Edit22->text(), f.folder.file("Desaparecida"));
    EXPECT_EQ(f.dialogs->errors().size(), 1);
    EXPECT_EQ(QDir(f.form->FileListBox1->Directory()), QDir(f.folder.media()));
}

// A setting file larger than any path is refused with a clear error, and the
// default applies; the start goes on.
TEST(StartUpBounds, OversizedSettingFilesAreRefusedAndTheDefaultsApply)
{
    FormFixture f(true, false);
    const QByteArray huge(20 * 1024 * 1024, 'x');
    writeSetting(f, "Config/Portada.txt", huge);
    writeSetting(f, "Config/Directorio.txt", huge);
    f.restart();
    const QStringList errors = f.dialogs->errors();
    // One report for each file, in the order they are read. Unlike a picture that cannot be
    // decoded, a refused cover setting does not keep the folder setting from being tried.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains("Portada.txt") && errors[0].contains("demasiado grande"))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains("Directorio.txt")) << errors[1].toStdString();
    EXPECT_EQ(f.form->Edit18->text(), f.folder.file("Imagen/portada.jpg"));
    EXPECT_EQ(f.form->Edit22->text(), f.folder.media());
    EXPECT_EQ(QDir(f.form->FileListBox1->Directory()), QDir(f.folder.media()));
    // A loose bound: the memo's initial text is 7 characters with its break, while the refused
    // files hold some 20 million.
    EXPECT_LT(f.form->Memo1->text().size(), 100) << "nothing of them was loaded";
}

// A folder setting file of garbage: the box shows a short, readable start
// of what it names.
TEST(StartUpBounds, GarbageFolderSettingGivesAShortReadableBox)
{
    FormFixture f(true, false);
    QByteArray garbage;
    // A fixed formula gives the same bytes on every run: i = 1 gives 37, and i = 7 gives 259 + 1 =
    // 260, which wraps to 4. At 4096 bytes the file stays under the 64 KiB limit, so it is read
    // and not refused for its size.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 37 + i / 7) % 256));
    // Replaces the zero byte the formula gives for i = 0 and makes the text an absolute path,
    // which the start of the expected message relies on.
    garbage[0] = '/';
    writeSetting(f, "Config/Directorio.txt", garbage);
    f.restart();
    ASSERT_EQ(f.dialogs->errors().size(), 1);
    const QString box = f.dialogs->errors().constFirst();
    EXPECT_LT(box.size(), 300) << box.toStdString();
    EXPECT_TRUE(box.startsWith(QString::fromUtf8("La carpeta \"/"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QChar(0x2026))) << "the cut is shown";
    // The loop goes over UTF-16 units, so half of a proper pair fails it as well as a lone
    // surrogate. Raw bytes kept as U+DCxx must therefore not reach the message either.
    for (const QChar c : box)
        EXPECT_FALSE(c.category() == QChar::Other_Control || c.isSurrogate())
            << "U+" << std::hex << c.unicode();
}

// A cover far larger than the screen is kept only at the size it can be shown.
TEST(StartUpBounds, LargeCoverIsKeptAtTheSizeItIsShown)
{
    FormFixture f(true, false);
    const QString path = f.folder.file("Imagen/grande.jpg");
    QImage big(6000, 4000, QImage::Format_RGB32);
    big.fill(QColor(30, 120, 200));
    ASSERT_TRUE(big.save(path, "jpg"));
    // Lets go of the test's own pixels, 6000 x 4000 x 4 bytes or 96 MB, before the window decodes
    // the file.
    big = QImage();
    writeSetting(f, "Config/Portada.txt", path.toUtf8());
    f.restart();
    EXPECT_EQ(f.dialogs->errors(), QStringList());
    const QSize kept = f.form->Image1->picture().size();
    // The limit in each direction is the larger of the screen's usable area and the picture box
    // itself.
    const QSize screen = f.form->screen()->availableGeometry().size()
                             .expandedTo(f.form->Image1->size());
    EXPECT_TRUE(kept.width() <= screen.width() && kept.height() <= screen.height())
        << kept.width() << "x" << kept.height();
    // One side must touch the limit, or the picture was shrunk too far. With 1920 x 1040 available
    // the tighter factor is 1040 / 4000 = 0.26, giving 1560 x 1040.
    EXPECT_TRUE(kept.width() == screen.width() || kept.height() == screen.height())
        << "as large as it can be shown";
    // 6000 / 4000 is 1.5; the tolerance covers rounding to whole pixels.
    EXPECT_NEAR(double(kept.width()) / kept.height(), 1.5, 0.01);
}

// ---- the choosers

struct ChoiceCase {
    const char *name;
    const char *folder; // under the program folder; holds the picture "portada.jpg"
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChoiceRoundTrip : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceRoundTrip, ComesBackAtTheNextStart)
{
    FormFixture f;
    const QString folder = makeFolder(f.folder.file(QString::fromUtf8(GetParam().folder)));
    const QString picture = makePicture(folder + "/portada.jpg");
    // Pictures and folders have queues of their own, so both answers can be set up before the
    // first click.
    f.dialogs->pictures.enqueue(picture);
    f.dialogs->folders.enqueue(folder);

    f.form->SpeedButton32->click();
    EXPECT_EQ(f.form->Edit18->text(), picture);
    EXPECT_EQ(f.form->Memo1->text(), picture);
    EXPECT_EQ(f.form->Image1->picture().size(), kPictureSize);
    // Checks that the chooser saves through the codec. The exact bytes for each kind of text are
    // pinned down in the codec's own tests.
    EXPECT_EQ(fileBytes(f.folder.file("Config/Portada.txt")), lirana::encodeSettingText(picture));

    f.form->SpeedButton39->click();
    EXPECT_EQ(f.form->Edit22->text(), folder);
    EXPECT_EQ(f.form->Memo1->text(), folder);
    // The playlist may still be reading the folder when the click returns, so its state is checked
    // only once that is over.
    ASSERT_SOON(!f.form->FileListBox1->reading());
    EXPECT_EQ(QDir(f.form->FileListBox1->Directory()), QDir(folder));

    f.restart();
    EXPECT_EQ(f.dialogs->errors(), QStringList());
    EXPECT_EQ(f.form->Edit18->text(), picture);
    EXPECT_EQ(f.form->Edit22->text(), folder);
    // The folder setting is read after the cover's, so its text is the one left in Memo1.
    EXPECT_EQ(f.form->Memo1->text(), folder);
    EXPECT_EQ(f.form->Image1->picture().size(), kPictureSize);
}

// The names become real folders on disk, so a lost blank or a changed letter would name another
// folder and the cover would not come back. "Ã©" is C3 A9 in Windows-1252, which is also the UTF-8
// form of é.
INSTANTIATE_TEST_SUITE_P(Paths, ChoiceRoundTrip,
                         ::testing::Values(ChoiceCase{"ascii", "Portadas"},
                                           ChoiceCase{"spanish", "Canción ñ á ü"},
                                           ChoiceCase{"beyond_cp1252", "日本の歌 ❤"},
                                           ChoiceCase{"spaces", " mis  karaokes "},
                                           // its Windows-1252 bytes are also UTF-8
                                           ChoiceCase{"cp1252_reads_as_utf8", "xé©¬"},
                                           ChoiceCase{"mojibake_looking", "Ã©"}),
                         lirana::test::ByName());

TEST(Choosers, CancelChangesNothing)
{
    FormFixture f;
    const QString edit18 = f.form->Edit18->text(), edit22 = f.form->Edit22->text();
    const QString memo = f.form->Memo1->text();
    const QImage picture = f.form->Image1->picture();
    // Nothing has been queued, so both dialogs answer as if cancelled.
    f.form->SpeedButton32->click();
    f.form->SpeedButton39->click();
    EXPECT_EQ(f.dialogs->count("openPicture"), 1);
    EXPECT_EQ(f.dialogs->count("chooseFolder"), 1);
    EXPECT_EQ(f.dialogs->errors(), QStringList());
    EXPECT_EQ(f.form->Edit18->text(), edit18);
    EXPECT_EQ(f.form->Edit22->text(), edit22);
    EXPECT_EQ(f.form->Memo1->text(), memo);
    // Copies of a QImage share its key until one is changed, while a picture loaded anew gets
    // another. This is stricter than comparing pixels: it also catches a needless reload of the
    // same picture.
    EXPECT_EQ(f.form->Image1->picture().cacheKey(), picture.cacheKey());
    EXPECT_EQ(QDir(f.folder.file("Config")).entryList(QDir::Files), QStringList());
}

TEST(Choosers, DialogsOpenWhereTheyShould)
{
    FormFixture f;
    f.dialogs->folders.enqueue(makeFolder(f.folder.file("Otra")));
    f.form->SpeedButton39->click();
    f.form->SpeedButton39->click(); // another folder is set now
    f.form->SpeedButton32->click();
    const auto shown = f.dialogs->shown;
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, f.folder.media());
    // The folder dialog opens at the media folder again although "Otra" was set by the click
    // before; its starting place does not follow the setting.
    EXPECT_EQ(shown[1].text, f.folder.media());
    EXPECT_EQ(shown[2].text, f.folder.file("Imagen"));
    EXPECT_EQ(shown[2].caption, "Imagen (*.jpg *.bmp)");
}

// Without "Config" the cover chooser reports the failed save after showing
// the path; the folder chooser swallows it. Neither creates the folder.
TEST(Choosers, SaveFailureWhenConfigIsMissing)
{
    FormFixture f;
    const QString picture = makePicture(f.folder.file("Fotos/nueva.jpg"));
    const QString folder = makeFolder(f.folder.file("Karaokes"));
    ASSERT_TRUE(QDir(f.folder.file("Config")).removeRecursively());
    f.dialogs->pictures.enqueue(picture);
    f.dialogs->folders.enqueue(folder);

    f.form->SpeedButton32->click();
    ASSERT_EQ(f.dialogs->errors().size(), 1);
    EXPECT_TRUE(f.dialogs->errors().constFirst().contains("Portada.txt"));
    EXPECT_EQ(f.form->Edit18->text(), picture);
    EXPECT_EQ(f.form->Memo1->text(), picture);
    // The cover chooser goes in the order fields, save, load. A failed save therefore leaves the
    // new path on show but never gets to the picture.
    EXPECT_EQ(f.form->Image1->picture(), builtInCover()) << "the picture is not loaded";

    f.form->SpeedButton39->click();
    // Still the single report from the cover chooser; the folder chooser added none.
    EXPECT_EQ(f.dialogs->errors().size(), 1);
    EXPECT_EQ(f.form->Edit22->text(), folder);
    EXPECT_EQ(f.form->Memo1->text(), folder);
    EXPECT_FALSE(QFileInfo::exists(f.folder.file("Config")));
}

TEST(CoverChooser, UndecodablePictureIsReportedAfterSavingAndTheOldOneStays)
{
    FormFixture f;
    const QString good = makePicture(f.folder.file("Fotos/buena.bmp"));
    const QString cut = makeCutPicture(f.folder.file("Fotos/cortada.jpg"));
    const QString gif = makePicture(f.folder.file("Fotos/animada.gif"));
    // The answers are taken in this order, one for each click: a good picture, a cut one, then a
    // refused type.
    f.dialogs->pictures.enqueue(good);
    f.dialogs->pictures.enqueue(cut);
    f.dialogs->pictures.enqueue(gif);

    f.form->SpeedButton32->click();
    const QImage shown = f.form->Image1->picture();
    EXPECT_EQ(shown.size(), kPictureSize);
    f.form->SpeedButton32->click();
    f.form->SpeedButton32->click();

    ASSERT_EQ(f.dialogs->errors().size(), 2);
    EXPECT_TRUE(f.dialogs->errors()[0].contains(cut));
    EXPECT_EQ(f.dialogs->errors()[1], "Unknown picture file extension (.gif)");
    // Neither failed choice touched the picture from the first click.
    EXPECT_EQ(f.form->Image1->picture().cacheKey(), shown.cacheKey());
    // Saving comes before decoding, so the path of the unusable picture is what remains in both
    // the field and the file.
    EXPECT_EQ(f.form->Edit18->text(), gif);
    EXPECT_EQ(lirana::readSettingFile(f.folder.file("Config/Portada.txt")), gif);

    // The next start meets the same error and stops there.
    f.restart();
    // The list of reports carries on across the restart: two from the choosers and one from the
    // start.
    ASSERT_EQ(f.dialogs->errors().size(), 3);
    EXPECT_EQ(f.dialogs->errors()[2], "Unknown picture file extension (.gif)");
    EXPECT_EQ(f.form->Edit22->text(), "");
}

TEST(FolderChooser, MissingFolderIsSwallowedBeforeAnythingChanges)
{
    FormFixture f;
    const QString edit22 = f.form->Edit22->text(), memo = f.form->Memo1->text();
    // This folder is never created. The chooser finds that out before it fills the fields or
    // saves, whereas at start-up Edit22 takes the missing name first.
    f.dialogs->folders.enqueue(f.folder.file("Borrada"));
    f.form->SpeedButton39->click();
    EXPECT_EQ(f.dialogs->errors(), QStringList());
    EXPECT_EQ(f.form->Edit22->text(), edit22);
    EXPECT_EQ(f.form->Memo1->text(), memo);
    EXPECT_FALSE(QFileInfo::exists(f.folder.file("Config/Directorio.txt")));
}

// ---- the panel and the cover screen on a real window

class ControlPanel : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test's body from running, so each ControlPanel test is left out as
    // a whole without a display.
    void SetUp() override
    {
        if (!lirana::test::haveRealDisplay())
            GTEST_SKIP() << "needs a real display";
    }
};

// The window's focus widget, not the active one: other programs on the same
// display may hold the activation meanwhile.
TEST_F(ControlPanel, ShownByTheButtonWithoutTakingTheFocus)
{
    FormFixture f;
    TForm1 &form = *f.form;
    // The later focus checks mean something only if Button1 has the focus to begin with, hence the
    // ASSERT.
    ASSERT_EQ(form.focusWidget(), form.Button1);
    EXPECT_FALSE(form.Panel5->isVisible());
    QTest::mouseClick(form.SpeedButton25, Qt::LeftButton);
    EXPECT_TRUE(form.Panel5->isVisible());
    EXPECT_EQ(form.focusWidget(), form.Button1);
    QTest::mouseClick(form.SpeedButton25, Qt::LeftButton); // again: nothing changes
    EXPECT_TRUE(form.Panel5->isVisible());
    QTest::mouseClick(form.SpeedButton39, Qt::LeftButton); // cancelled folder dialog
    EXPECT_EQ(f.dialogs->count("chooseFolder"), 1);
    EXPECT_EQ(form.focusWidget(), form.Button1);
    QTest::mouseClick(form.Label58, Qt::LeftButton);
    EXPECT_FALSE(form.Panel5->isVisible());
}

TEST_F(ControlPanel, DragStaysInsideTheWindow)
{
    FormFixture f;
    TForm1 &form = *f.form;
    form.SpeedButton25Click();
    QWidget *panel = form.Panel5;
    const QPoint surface(200, 8); // no control there
    ASSERT_EQ(panel->childAt(surface), nullptr);
    const QPoint start = panel->pos();

    QTest::mousePress(panel, Qt::LeftButton, {}, surface);
    // Mouse positions are relative to the panel, which moves along. After this step the grabbed
    // point is under the mouse again, so the next move is measured from the panel's new place.
    QTest::mouseMove(panel, surface + QPoint(-30, 20));
    EXPECT_EQ(panel->pos(), start + QPoint(-30, 20));
    QTest::mouseMove(panel, surface + QPoint(2000, 2000));
    EXPECT_EQ(panel->geometry().bottomRight(), form.rect().bottomRight());
    // Taking off the panel's position fixes the target in window coordinates: (200, 8) - (500,
    // 500) = (-300, -492), beyond the top left corner. The panel would have to go to (-500, -500)
    // and stops at (0, 0).
    QTest::mouseMove(panel, surface - panel->pos() - QPoint(500, 500));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, surface - panel->pos() - QPoint(500, 500));

    // Released: moving on changes nothing, nor does a press on a label,
    // which moves neither the panel nor the window.
    const QPoint window = form.pos();
    QTest::mouseMove(panel, surface + QPoint(100, 100));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    QTest::mousePress(form.Label4, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(form.Label4, QPoint(60, 60));
    QTest::mouseRelease(form.Label4, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    EXPECT_EQ(form.pos(), window);
}

TEST_F(ControlPanel, PathFieldTooltipIsItsText)
{
    FormFixture f;
    f.form->SpeedButton25Click();
    f.form->Edit22->setText("/una/ruta/muy/larga/que/no/cabe/en/el/campo");
    // The text was just set from code, so the tooltip has to follow what the field holds now. Two
    // different points make sure there is real movement inside the field.
    QTest::mouseMove(f.form->Edit22, QPoint(20, 10));
    QTest::mouseMove(f.form->Edit22, QPoint(25, 11));
    EXPECT_EQ(f.form->Edit22->toolTip(), f.form->Edit22->text());
    QTest::mouseMove(f.form->Edit18, QPoint(20, 10));
    QTest::mouseMove(f.form->Edit18, QPoint(25, 11));
    EXPECT_EQ(f.form->Edit18->toolTip(), f.form->Edit18->text());
}

TEST(CoverScreen, BitmapBackgroundShowsTheBlackPanel)
{
    FormFixture f;
    // Magenta all round (the bottom-left colour), a white block in the middle.
    QImage bitmap(40, 20, QImage::Format_RGB32);
    bitmap.fill(QColor(255, 0, 255));
    // The white block covers x 10 to 29 and y 5 to 14, so it takes in the middle and leaves all
    // four corners magenta.
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x)
            bitmap.setPixelColor(x, y, Qt::white);
    const QString path = f.folder.file("Fotos/fondo.bmp");
    makeFolder(f.folder.file("Fotos"));
    ASSERT_TRUE(bitmap.save(path, "bmp"));
    f.dialogs->pictures.enqueue(path);
    f.form->SpeedButton32->click();

    // grab() paints the widget into a picture without reading the display, so this test needs no
    // skip.
    const QImage screen = f.form->Panel2->grab().toImage();
    // 40 x 20 fills the 854 pixels' width: 427 high, centred in 572.
    const QRect drawn(4, 5 + (572 - 427) / 2, 854, 427);
    // One bitmap pixel is 854 / 40 = 21.35 screen pixels wide, so a point 20 in from the corner
    // still lies in the first, magenta pixel. Black there means the background colour is left out
    // and the panel shows through.
    EXPECT_EQ(QColor(screen.pixel(drawn.left() + 20, drawn.top() + 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(screen.pixel(drawn.center())), QColor(Qt::white));
    EXPECT_EQ(QColor(screen.pixel(2, 2)), QColor(Qt::black)) << "the panel's own margin";
}

} // namespace
