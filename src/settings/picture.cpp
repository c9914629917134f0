#include "settings/picture.h"

#include "app/errors.h"
#include "settings/settingfile.h"
#include "settings/settingsconstants.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace lirana {

QImage decodeWithQt(const QByteArray &data, const char *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        throw Error(reader.errorString());
    return image;
}

namespace {

QImage decodeBitmap(const QByteArray &data)
{
    return withBottomLeftTransparent(decodeWithQt(data, "bmp"));
}

QImage decodeIcon(const QByteArray &data)
{
    return decodeWithQt(data, "ico");
}

struct Decoder {
    const char *extension;
    QImage (*decode)(const QByteArray &);
};

constexpr Decoder kDecoders[] = {
    {"jpg", decodeJpeg}, {"jpeg", decodeJpeg}, {"png", decodePng},  {"bmp", decodeBitmap},
    {"ico", decodeIcon}, {"tif", decodeTiff},  {"tiff", decodeTiff},
};
// Known picture types nothing on this system can draw.
constexpr const char *kMetafiles[] = {"wmf", "emf"};

} // namespace

QImage decodePicture(const QString &path)
{
    const QString extension = QFileInfo(path).suffix();
    const QString key = extension.toLower();
    for (const char *metafile : kMetafiles)
        if (key == QLatin1String(metafile))
            throw Error(QString::fromLatin1(settings::kNoMetafileDecoder).arg(extension));
    for (const Decoder &decoder : kDecoders) {
        if (key != QLatin1String(decoder.extension))
            continue;
        const QByteArray data = readWholeFile(path);
        try {
            return decoder.decode(data);
        } catch (const Error &e) {
            throw Error(QString::fromLatin1(settings::kBadPicture).arg(path, e.text()));
        }
    }
    throw Error(QString::fromLatin1(settings::kUnknownExtension).arg(extension));
}

QImage withBottomLeftTransparent(const QImage &bitmap)
{
    if (bitmap.isNull())
        return bitmap;
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & RGB_MASK) == key)
                row[x] = key;
    }
    return image;
}

} // namespace lirana
