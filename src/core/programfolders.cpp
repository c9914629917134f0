/*
 * Decides which folder the program writes to and where it reads shipped files from.
 * programFoldersHere gathers the facts from the system, chooseProgramFolders turns them into paths
 * without touching the disk, and makeProgramFolders then creates the user's folder when it differs
 * from the executable's.
 */
#include "core/programfolders.h"

#include "core/fsname.h"

#include <QDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lirana {

namespace {

constexpr char kUserFolderName[] = "Lirana/";
constexpr char kDefaultDataHome[] = "/.local/share/";
constexpr char kConfigFolder[] = "Config";
// The folder holds Config/Servidor.ini and its password.
constexpr mode_t kUserFolderMode = 0700;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return decodeFileName(home);
    // With HOME unset or empty, the account's passwd entry is asked instead.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return decodeFileName(QByteArray(pw->pw_dir));
    return {};
}

} // namespace

QString ProgramFolders::resource(const QString &relative) const
{
    const QString mine = own + relative;
    // With a single folder both paths are equal, so the disk is not asked.
    if (!separate() || isRegularFile(mine) || isDirectory(mine))
        return mine;
    return installed + relative;
}

ProgramFolders chooseProgramFolders(const FolderFacts &facts)
{
    const QString exe = withSlash(facts.executableFolder);
    QString own = exe;
    if (!facts.executableFolderWritable) {
        // An empty path is not absolute, so an unset variable falls through to home: /home/u gives
        // /home/u/.local/share/Lirana/. With neither, own stays equal to exe and separate() is
        // false.
        if (QDir::isAbsolutePath(facts.xdgDataHome))
            own = withSlash(QDir::cleanPath(facts.xdgDataHome)) + QLatin1String(kUserFolderName);
        else if (QDir::isAbsolutePath(facts.home))
            own = QDir::cleanPath(facts.home + QLatin1String(kDefaultDataHome)) + QLatin1Char('/') +
                  QLatin1String(kUserFolderName);
    }
    return {own, exe};
}

ProgramFolders programFoldersHere(const QString &executableFolder)
{
    FolderFacts facts;
    facts.executableFolder = executableFolder;
    facts.executableFolderWritable = ::access(encodeFileName(executableFolder).constData(), W_OK) == 0;
    facts.xdgDataHome = decodeFileName(qgetenv("XDG_DATA_HOME"));
    if (!facts.executableFolderWritable)
        facts.home = homeFolder();
    return makeProgramFolders(facts);
}

ProgramFolders makeProgramFolders(const FolderFacts &facts)
{
    const ProgramFolders folders = chooseProgramFolders(facts);
    if (folders.separate()) {
        const QString own = QDir::cleanPath(folders.own);
        // mkpath makes only the parents; the last folder is left to mkdir so that it is private
        // (0700) from its creation. One already there keeps its mode.
        QDir().mkpath(QDir::cleanPath(own + QStringLiteral("/..")));
        ::mkdir(encodeFileName(own).constData(), kUserFolderMode);
        ::mkdir(encodeFileName(own + QLatin1Char('/') + QLatin1String(kConfigFolder)).constData(), 0777);
    }
    return folders;
}

} // namespace lirana
