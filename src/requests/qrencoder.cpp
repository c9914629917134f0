// QR codes by libqrencode, in the network module (see phonesmodule.h).
#include "requests/qrcode.h"

#include <qrencode.h>

#include <memory>

namespace lirana::requests {

namespace {
struct QrFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};
} // namespace

QImage encodeQrCode(const QByteArray &text)
{
    // Byte mode for the whole text: an address's key mixes cases, and the
    // phones' readers all take bytes.
    // The library reads up to the first NUL: such a text would lose its end.
    if (text.isEmpty() || text.contains('\0'))
        return {};
    const std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return {};
    const int width = code->width;
    const int side = width + 2 * kQrQuietModules;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < width; ++y) {
        uchar *line = image.scanLine(y + kQrQuietModules) + kQrQuietModules;
        const unsigned char *modules = code->data + y * width;
        // Bit 0 of each byte: the module is dark.
        for (int x = 0; x < width; ++x)
            line[x] = (modules[x] & 1) ? 0 : 255;
    }
    return image;
}

} // namespace lirana::requests
