/*
 * Gets QR images from the network module and enlarges them for drawing.
 */
#include "requests/qrcode.h"

#include "requests/phonesmodule.h"

namespace lirana::requests {

QImage qrCodeImage(const QByteArray &text)
{
    return phonesModule().qrCodeImage(text);
}

QImage scaledQrCode(const QImage &code, int moduleSize)
{
    if (code.isNull() || moduleSize < 1)
        return {};
    // Fast transformation copies pixels without blending, so module edges stay sharp.
    return code.scaled(code.width() * moduleSize, code.height() * moduleSize,
                       Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace lirana::requests
