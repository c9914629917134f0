#pragma once
// QR codes of the page's address, for the screen that shows the way in.

#include <QByteArray>
#include <QImage>

namespace lirana::requests {

// The modules around the code that a reader needs blank.
inline constexpr int kQrQuietModules = 4;

// The text's QR code (error correction M, bytes as given) with its quiet
// zone, one pixel per module, black on white. A null image when the text
// does not fit in a QR code.
QImage qrCodeImage(const QByteArray &text);

// qrCodeImage's work, by libqrencode in the network module, which
// qrCodeImage loads on first use.
QImage encodeQrCode(const QByteArray &text);

// The code drawn at moduleSize pixels per module, each module a crisp square.
QImage scaledQrCode(const QImage &code, int moduleSize);

} // namespace lirana::requests
