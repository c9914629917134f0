/*
 * Hands the picture to zbarimg as a temporary PNG and splits its output into texts; a failed step
 * throws, so it can't pass for a picture without codes.
 */
#include "qrreader.h"

#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace lirana::test {

QStringList readQrCodes(const QImage &picture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pantalla.png"));
    if (!dir.isValid() || !picture.save(path))
        throw std::runtime_error("could not save the picture for zbarimg");
    QProcess zbar;
    // The order counts: every symbology off first, then QR alone on. --raw leaves out the
    // "QR-Code:" prefix.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Sqrcode.enable"), path});
    // Also false when zbarimg could not be started.
    if (!zbar.waitForFinished(30000) || zbar.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("zbarimg did not finish");
    // 4: no code found; anything else but 0 is zbarimg's own failure.
    if (zbar.exitCode() == 4)
        return {};
    if (zbar.exitCode() != 0)
        throw std::runtime_error("zbarimg failed: " + zbar.readAllStandardError().toStdString());
    QStringList texts = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Output "a\nb\n" splits into "a", "b" and an empty tail, dropped here.
    if (!texts.isEmpty() && texts.constLast().isEmpty())
        texts.removeLast();
    return texts;
}

} // namespace lirana::test
