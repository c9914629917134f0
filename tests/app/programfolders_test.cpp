// Where the program keeps its files: its own folder when it can write it, the
// user's data folder in its place when it cannot (installed), and the shipped
// pictures and sounds read from the user's folder only where it has its own.

#include "core/programfolders.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lirana;

namespace {

struct ChoiceCase {
    const char *what;
    const char *executableFolder;
    bool writable;
    const char *xdgDataHome;
    const char *home;
    const char *own;
};

const ChoiceCase kChoices[] = {
    {"a portable copy writes itself", "/media/usb/Lirana/", true, "/home/ana/datos", "/home/ana", "/media/usb/Lirana/"},
    {"an installed one: XDG_DATA_HOME", "/usr/lib/lirana/", false, "/home/ana/datos", "/home/ana",
     "/home/ana/datos/Lirana/"},
    {"XDG_DATA_HOME with a slash at its end", "/usr/lib/lirana/", false, "/home/ana/datos/", "/home/ana",
     "/home/ana/datos/Lirana/"},
    {"no XDG_DATA_HOME: ~/.local/share", "/usr/lib/lirana/", false, "", "/home/ana",
     "/home/ana/.local/share/Lirana/"},
    {"a relative XDG_DATA_HOME is ignored", "/usr/lib/lirana/", false, "datos", "/home/ana",
     "/home/ana/.local/share/Lirana/"},
    {"home with a slash at its end", "/usr/lib/lirana/", false, "", "/home/ana/", "/home/ana/.local/share/Lirana/"},
    {"no home at all: the executable's folder", "/usr/lib/lirana/", false, "", "", "/usr/lib/lirana/"},
    {"a relative home is no home", "/usr/lib/lirana/", false, "", "ana", "/usr/lib/lirana/"},
    {"the executable's folder without its slash", "/opt/lirana", true, "", "/home/ana", "/opt/lirana/"},
};

TEST(ProgramFolders, ChoiceTable)
{
    for (const ChoiceCase &c : kChoices) {
        FolderFacts facts;
        facts.executableFolder = QString::fromUtf8(c.executableFolder);
        facts.executableFolderWritable = c.writable;
        facts.xdgDataHome = QString::fromUtf8(c.xdgDataHome);
        facts.home = QString::fromUtf8(c.home);
        const ProgramFolders f = chooseProgramFolders(facts);
        EXPECT_EQ(f.own.toStdString(), c.own) << c.what;
        QString installed = QString::fromUtf8(c.executableFolder);
        if (!installed.endsWith(QLatin1Char('/')))
            installed += QLatin1Char('/');
        EXPECT_EQ(f.installed, installed) << c.what;
    }
}

void put(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(ProgramFolders, ShippedFilesAreTheUsersOwnOnlyWhereTheyHaveThem)
{
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("lib/")), own = dir.filePath(QStringLiteral("mine/"));
    put(installed + QStringLiteral("Sonidos/puntos.ogg"));
    put(installed + QStringLiteral("Sonidos/error1.ogg"));
    put(installed + QStringLiteral("Imagen/portada.jpg"));
    put(own + QStringLiteral("Sonidos/puntos.ogg"));
    const ProgramFolders f{own, installed};
    EXPECT_EQ(f.resource(QStringLiteral("Sonidos/puntos.ogg")), own + QStringLiteral("Sonidos/puntos.ogg"));
    EXPECT_EQ(f.resource(QStringLiteral("Sonidos/error1.ogg")), installed + QStringLiteral("Sonidos/error1.ogg"));
    EXPECT_EQ(f.resource(QStringLiteral("Imagen")), installed + QStringLiteral("Imagen"));
    EXPECT_EQ(f.resource(QStringLiteral("Sonidos")), own + QStringLiteral("Sonidos"));
    // A portable copy reads only itself, present or not, as always.
    const ProgramFolders portable{installed, installed};
    EXPECT_EQ(portable.resource(QStringLiteral("Sonidos/error3.ogg")),
              installed + QStringLiteral("Sonidos/error3.ogg"));
}

// With the program folder read-only the user's folder is made, private, with
// its Config/; a writable one is used as it is and nothing else is made.
TEST(ProgramFolders, TheUsersFolderIsMadeOnlyForAReadOnlyProgramFolder)
{
    QTemporaryDir dir;
    FolderFacts facts;
    facts.executableFolder = dir.filePath(QStringLiteral("programa/"));
    facts.xdgDataHome = dir.filePath(QStringLiteral("datos"));
    ASSERT_TRUE(QDir().mkpath(facts.executableFolder));

    ProgramFolders f = makeProgramFolders(facts);
    EXPECT_EQ(f.own, facts.executableFolder);
    EXPECT_FALSE(QFileInfo::exists(facts.xdgDataHome));

    facts.executableFolderWritable = false;
    f = makeProgramFolders(facts);
    EXPECT_EQ(f.own, facts.xdgDataHome + QStringLiteral("/Lirana/"));
    EXPECT_EQ(f.installed, facts.executableFolder);
    EXPECT_TRUE(QFileInfo(f.own + QStringLiteral("Config")).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f.own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second start finds it made and changes nothing.
    put(f.own + QStringLiteral("Config/Nivel.txt"));
    EXPECT_EQ(makeProgramFolders(facts).own, f.own);
    EXPECT_TRUE(QFileInfo::exists(f.own + QStringLiteral("Config/Nivel.txt")));
}

} // namespace
