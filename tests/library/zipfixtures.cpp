/*
 * Builds the test zips on first use and looks at folders by the raw bytes of their names.
 * testZips() runs a Python script, then adds two encrypted zips; testZip() and payload() take
 * their paths from it, so whichever comes first triggers the making. The folder helpers use POSIX
 * calls with encodeFileName and decodeFileName, so names that are not UTF-8 survive.
 */
#include "zipfixtures.h"

#include "core/fsname.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace lirana::test {

namespace {

// One small entry, encrypted the given way with libarchive's writer.
void writeEncryptedZip(const QString &path, const char *encryption)
{
    archive *a = archive_write_new();
    const QByteArray data(4000, 'v');
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, "cifrado.mp4");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, data.size());
    // The chain stops at the first failure. The format must be set before its options, and both
    // before the header. Writing data returns a byte count, here 4000, not ARCHIVE_OK; closing is
    // checked too because it writes the zip's directory.
    const bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK
                    && archive_write_set_options(a, encryption) == ARCHIVE_OK
                    && archive_write_set_passphrase(a, "secreto") == ARCHIVE_OK
                    && archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK
                    && archive_write_header(a, entry) == ARCHIVE_OK
                    && archive_write_data(a, data.constData(), size_t(data.size())) == data.size()
                    && archive_write_close(a) == ARCHIVE_OK;
    // Reported before the archive is freed, since the error string belongs to it.
    if (!ok)
        ADD_FAILURE() << "libarchive could not write " << encryption << ": "
                      << (archive_error_string(a) ? archive_error_string(a) : "?");
    archive_entry_free(entry);
    archive_write_free(a);
}

} // namespace

const QString &testZips()
{
    // Declared before path, whose initialiser fills it; the folder is deleted at process exit.
    static QTemporaryDir folder;
    static const QString path = [] {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(LIRANA_SOURCE_DIR "/tests/library/hostile_zips.py"),
                      folder.path()});
        // Also false when Python cannot start or runs past two minutes.
        if (!python.waitForFinished(120000) || python.exitCode() != 0)
            ADD_FAILURE() << "hostile_zips.py failed: "
                          << python.readAllStandardError().toStdString();
        writeEncryptedZip(folder.filePath(QStringLiteral("encrypted-traditional.zip")),
                          "zip:encryption=traditional");
        writeEncryptedZip(folder.filePath(QStringLiteral("encrypted-aes.zip")),
                          "zip:encryption=aes256");
        return folder.path();
    }();
    return path;
}

QString testZip(const char *name)
{
    return testZips() + QLatin1Char('/') + QString::fromUtf8(name);
}

QByteArray payload(const char *kind)
{
    QFile file(testZip(QStringLiteral("payload-%1.bin").arg(QLatin1String(kind)).toUtf8().constData()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(encodeFileName(folder).constData());
    // A placeholder entry keeps an unlistable folder from passing for an empty one.
    if (!dir)
        return {QStringLiteral("(cannot list %1)").arg(folder)};
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << decodeFileName(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray bytesOf(const QString &path)
{
    QFile file;
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Once opened, the QFile owns the descriptor and closes it; until then it must be closed here.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QByteArray("(unreadable)");
    }
    return file.readAll();
}

void removeFilesIn(const QString &folder)
{
    // The list is complete before the first unlink, so the folder does not change while being
    // read. Subfolders stay.
    for (const QString &name : namesIn(folder))
        ::unlink(encodeFileName(folder + QLatin1Char('/') + name).constData());
}

bool makePrivateFolder(const QString &path)
{
    // False as well when the path already exists.
    return ::mkdir(encodeFileName(path).constData(), 0700) == 0;
}

} // namespace lirana::test
