/*
 * Reads and resets the kernel's memory counters for the calling process through /proc.
 */
#include "memorypeak.h"

#include <QByteArray>
#include <QFile>

namespace lirana::test {

qint64 statusKb(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files in /proc report size zero, so readAll() is used, not atEnd(); "VmHWM:   1234 kB"
    // yields 1234.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace lirana::test
