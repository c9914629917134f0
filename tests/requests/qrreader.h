#pragma once
// Reads QR codes off a picture the way a phone would see the screen: with
// zbarimg, a reader that shares no code with the encoder.

#include <QImage>
#include <QStringList>

namespace lirana::test {

// The texts of every QR code zbarimg finds in the picture; empty when it finds none.
QStringList readQrCodes(const QImage &picture);

} // namespace lirana::test
