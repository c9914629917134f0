#include "requests/qrcode.h"

#include "qrreader.h"

#include <gtest/gtest.h>

using namespace lirana::requests;

namespace {

// A page address as the room sees it: a LAN address and a 22-character key
// with both of base64url's extra characters.
const QByteArray kAddress = "http://192.168.100.200:8080/k/Zq-3fX_0aBcDeFgHiJkLmN/";

bool onlyBlackAndWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const int g = qGray(image.pixel(x, y)); g != 0 && g != 255)
                return false;
    return true;
}

} // namespace

TEST(QrCode, AddressWithARoomKeyReadsBackExactly)
{
    ASSERT_EQ(kAddress.size(), 53);
    const QImage code = qrCodeImage(kAddress);
    ASSERT_FALSE(code.isNull());
    // A version's side is 17 + 4 * version modules, plus the quiet zone.
    ASSERT_EQ(code.width(), code.height());
    const int modules = code.width() - 2 * kQrQuietModules;
    EXPECT_EQ((modules - 17) % 4, 0);
    EXPECT_TRUE(onlyBlackAndWhite(code));
    // The quiet zone is white all round.
    for (int i = 0; i < code.width(); ++i)
        for (int q = 0; q < kQrQuietModules; ++q) {
            const int far = code.width() - 1 - q;
            ASSERT_EQ(qGray(code.pixel(i, q)), 255);
            ASSERT_EQ(qGray(code.pixel(i, far)), 255);
            ASSERT_EQ(qGray(code.pixel(q, i)), 255);
            ASSERT_EQ(qGray(code.pixel(far, i)), 255);
        }
    // The finder pattern's corner sits just inside the quiet zone.
    EXPECT_EQ(qGray(code.pixel(kQrQuietModules, kQrQuietModules)), 0);

    EXPECT_EQ(lirana::test::readQrCodes(scaledQrCode(code, 4)),
              QStringList{QString::fromLatin1(kAddress)});
}

TEST(QrCode, ScaledCodeIsCrispSquaresOfTheModules)
{
    const QImage code = qrCodeImage(kAddress);
    for (int module : {1, 3, 7}) {
        const QImage scaled = scaledQrCode(code, module);
        ASSERT_EQ(scaled.size(), code.size() * module);
        bool same = true;
        for (int y = 0; y < scaled.height() && same; ++y)
            for (int x = 0; x < scaled.width() && same; ++x)
                same = scaled.pixel(x, y) == code.pixel(x / module, y / module);
        EXPECT_TRUE(same) << "module " << module;
    }
    EXPECT_TRUE(scaledQrCode(code, 0).isNull());
    EXPECT_TRUE(scaledQrCode(QImage(), 3).isNull());
}

TEST(QrCode, TextsThatCannotBeCodedGiveNoImage)
{
    EXPECT_TRUE(qrCodeImage(QByteArray()).isNull());
    // The coder stops at a NUL: the code would hold less than the text.
    EXPECT_TRUE(qrCodeImage(QByteArray("http://a/\0b", 11)).isNull());
    // Beyond the largest code's 2331 bytes at level M.
    EXPECT_TRUE(qrCodeImage(QByteArray(2332, 'a')).isNull());
    EXPECT_FALSE(qrCodeImage(QByteArray(2331, 'a')).isNull());
}
