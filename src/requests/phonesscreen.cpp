#include "requests/phonesscreen.h"

#include "widgets/look.h"
#include "requests/qrcode.h"
#include "requests/requestsconstants.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace lirana {

using namespace requests;

namespace {

// Measures in parts of the screen's height, so a larger window shows all larger.
constexpr int kMarginParts = 40;
constexpr int kTextParts = 20;
constexpr double kLeading = 1.25;   // room for the accents on capitals
constexpr int kMinTextPixels = 12;
constexpr int kListLines = 1 + kScreenSingers;  // the heading and the singers

const QColor kAddressColor(230, 230, 230);
const QColor kHeadingColor(255, 214, 74);
const QColor kLineColor(Qt::white);

QString shownText(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

QFont screenFont(int pixels, bool bold = false)
{
    QFont font(QString::fromLatin1(look::kFontFamily));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QStringList nextSingerLines(const QVector<SingerAndSong> &singerAndSong)
{
    QStringList lines;
    const int count = std::min<int>(singerAndSong.size(), kScreenSingers);
    for (int i = 0; i < count; ++i) {
        const auto &[singer, song] = singerAndSong.at(i);
        const QString what = singer.isEmpty()
                                 ? song
                                 : singer + QString::fromUtf8(kScreenSeparator) + song;
        lines << QStringLiteral("%1. ").arg(i + 1) + shownText(what);
    }
    return lines;
}

int qrModuleSize(int modules, int height, int room)
{
    if (modules < 1)
        return 0;
    const int third = (height + 2) / 3;
    const int least = std::max(1, (third + modules - 1) / modules);
    return std::max(least, room / modules);
}

PhonesScreen::PhonesScreen(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PhonesScreen::setAddress(const QString &url)
{
    if (url == address_)
        return;
    address_ = url;
    code_ = url.isEmpty() ? QImage() : qrCodeImage(url.toUtf8());
    scaled_ = QImage();
    update();
}

void PhonesScreen::setNext(const QVector<SingerAndSong> &singerAndSong)
{
    const QStringList lines = nextSingerLines(singerAndSong);
    if (lines == lines_)
        return;
    lines_ = lines;
    update();
}

void PhonesScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);

    const int margin = std::max(4, height() / kMarginParts);
    const int textPixels = std::max(kMinTextPixels, height() / kTextParts);
    const QFont textFont = screenFont(textPixels);
    const QFont headingFont = screenFont(textPixels, true);
    const int lineHeight = qRound(QFontMetrics(textFont).height() * kLeading);
    const int textWidth = std::max(0, width() - 2 * margin);
    const bool withCode = !code_.isNull();

    // The text under the code: the address, a gap, the heading and the singers.
    const int textBlock = (withCode ? lineHeight + margin : 0) + kListLines * lineHeight;
    int codeSide = 0;
    if (withCode) {
        // Margins above the code, between it and the address, and at the foot.
        const int room = std::min(width() - 2 * margin, height() - textBlock - 3 * margin);
        const int module = qrModuleSize(code_.width(), height(), room);
        if (scaled_.width() != code_.width() * module)
            scaled_ = scaledQrCode(code_, module);
        codeSide = scaled_.width();
    }
    int y = std::max(margin, (height() - codeSide - margin - textBlock) / 2);

    if (withCode) {
        painter.drawImage(QPoint((width() - codeSide) / 2, y), scaled_);
        y += codeSide + margin;
        painter.setFont(textFont);
        painter.setPen(kAddressColor);
        const QString address = QFontMetrics(textFont).elidedText(
            shownText(address_), Qt::ElideMiddle, textWidth);
        painter.drawText(QRect(margin, y, textWidth, lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, address);
        y += lineHeight + margin;
    }

    if (lines_.isEmpty())
        return;
    // The heading and the lines share a left edge, the whole block centred.
    const QString heading = QString::fromUtf8(kScreenHeading);
    int blockWidth = QFontMetrics(headingFont).horizontalAdvance(heading);
    for (const QString &line : lines_)
        blockWidth = std::max(blockWidth, QFontMetrics(textFont).horizontalAdvance(line));
    blockWidth = std::min(blockWidth, textWidth);
    const int left = (width() - blockWidth) / 2;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    painter.setFont(headingFont);
    painter.setPen(kHeadingColor);
    painter.drawText(QRect(left, y, blockWidth, lineHeight), flags, heading);
    painter.setFont(textFont);
    painter.setPen(kLineColor);
    for (const QString &line : lines_) {
        y += lineHeight;
        painter.drawText(QRect(left, y, blockWidth, lineHeight), flags,
                         QFontMetrics(textFont).elidedText(line, Qt::ElideRight, blockWidth));
    }
}

} // namespace lirana
