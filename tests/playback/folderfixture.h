#pragma once
// Folders of named files for the playlist tests; the files' contents do not
// matter to the listing.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lirana::test {

inline void touchFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Names ending in "/" become folders, the rest empty files.
inline void populate(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        if (name.endsWith(QLatin1Char('/')))
            ASSERT_TRUE(QDir(folder).mkpath(name)) << name.toStdString();
        else
            touchFile(folder + QLatin1Char('/') + name);
    }
}

} // namespace lirana::test
