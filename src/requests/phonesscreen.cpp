#include "requests/phonesscreen.h"

#include "widgets/look.h"
#include "requests/qrcode.h"
#include "requests/requestsconstants.h"

#include <QFontMetrics>
#include <QPainter>


#include <algorithm>
#include <cmath>

namespace lirana {

using namespace requests;

namespace {

// Measures in parts of the screen's height, so a larger screen shows all larger.
constexpr int kMarginParts = 40;
constexpr int kTextParts = 28;
constexpr double kLeading = 1.25;   // room for the accents on capitals
constexpr int kMinTextPixels = 12;
constexpr int kBorderParts = 300;
// The address is the fallback of a phone without a camera: small, whole.
constexpr double kAddressScale = 0.75;
// The box keeps off the lowest tenth, where the cover has the host's
// download button, and takes at most this share of the width, so the
// picture stays seen.
constexpr int kClearBelowPercent = 10;
constexpr int kBoxWidthPercent = 60;

const QColor kBoxColour(16, 16, 22);
const QColor kAddressColour(230, 230, 230);
const QColor kHeadingColour(255, 214, 74);
const QColor kLineColour(Qt::white);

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

int lineHeight(const QFont &font) { return int(std::ceil(QFontMetricsF(font).height() * kLeading)); }

// The width a text takes whole, rounded up: a text as wide as this is never cut.
int wholeWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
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

// The box: the one part of the screen that is drawn, a widget of its own so
// that as it changes size the room around it is drawn again like around any
// widget that moves.
class PhonesScreen::Box : public QWidget {
public:
    explicit Box(PhonesScreen *screen) : QWidget(screen), screen_(screen) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        screen_->paintBox(painter);
    }

private:
    PhonesScreen *screen_;
};

PhonesScreen::PhonesScreen(QWidget *parent) : QWidget(parent), box_(new Box(this))
{
    // Nothing here takes the mouse: the cover's buttons stay the host's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    arrange();
}

void PhonesScreen::setAddress(const QString &url)
{
    if (url == address_)
        return;
    address_ = url;
    code_ = url.isEmpty() ? QImage() : qrCodeImage(url.toUtf8());
    scaled_ = QImage();
    arrange();
}

void PhonesScreen::setNext(const QVector<SingerAndSong> &singerAndSong)
{
    const QStringList lines = nextSingerLines(singerAndSong);
    if (lines == next_)
        return;
    next_ = lines;
    arrange();
}

void PhonesScreen::resizeEvent(QResizeEvent *)
{
    arrange();
}

void PhonesScreen::arrange()
{
    const int h = height();
    const int w = width();
    const int margin = std::max(4, h / kMarginParts);
    const int pad = margin;
    const int textPixels = std::max(kMinTextPixels, h / kTextParts);
    const QFont callFont = screenFont(textPixels, true);
    const QFont addressFont = screenFont(std::max(kMinTextPixels, int(textPixels * kAddressScale)));
    const QFont headingFont = screenFont(textPixels, true);
    const QFont lineFont = screenFont(textPixels);
    const bool withCode = !code_.isNull();
    const bool withList = !next_.isEmpty();

    struct Row {
        QString text;
        QFont font;
        QColor colour;
        Qt::TextElideMode elide;
        bool centred;
    };
    QVector<Row> above, below;   // the code between them
    if (withCode) {
        above.append({QString::fromUtf8(kScreenCall), callFont, kHeadingColour, Qt::ElideRight, true});
        below.append({shownText(address_), addressFont, kAddressColour, Qt::ElideMiddle, true});
    }
    const qsizetype listStart = below.size();
    if (withList) {
        below.append({QString::fromUtf8(kScreenHeading), headingFont, kHeadingColour, Qt::ElideRight, false});
        for (const QString &line : next_)
            below.append({line, lineFont, kLineColour, Qt::ElideRight, false});
    }

    int textHeight = 0;
    int widest = 0;
    for (const QVector<Row> *rows : {&above, &below}) {
        for (const Row &row : *rows) {
            textHeight += lineHeight(row.font);
            widest = std::max(widest, wholeWidth(row.font, row.text));
        }
    }
    // Gaps: around the code, and between the address and the list.
    const int gaps = (withCode ? pad : 0) + (withCode && withList ? pad : 0);

    const int lowest = h - h * kClearBelowPercent / 100;
    const int maxBoxHeight = lowest - margin;
    const int maxInner = std::max(0, std::min(w - 2 * margin, w * kBoxWidthPercent / 100) - 2 * pad);
    int codeSide = 0;
    int module = 0;
    if (withCode) {
        const int room = std::min(maxInner, maxBoxHeight - 2 * pad - textHeight - gaps);
        module = std::max(1, room / code_.width());
        codeSide = module * code_.width();
    }
    const int inner = std::min(std::max(codeSide, widest), std::max(maxInner, codeSide));
    const int boxHeight = 2 * pad + textHeight + gaps + codeSide;

    Layout layout;
    if (withCode || withList) {
        const int boxWidth = inner + 2 * pad;
        const int top = margin + std::max(0, (maxBoxHeight - boxHeight) / 2);
        layout.box = QRect(w - margin - boxWidth, top, boxWidth, boxHeight);
    }
    const int left = layout.box.left() + pad;
    int y = layout.box.top() + pad;
    const auto place = [&](const Row &row) {
        const int rowHeight = lineHeight(row.font);
        QString text = row.text;
        // Cut only what does not fit whole.
        if (wholeWidth(row.font, text) > inner)
            text = QFontMetrics(row.font).elidedText(text, row.elide, inner);
        layout.lines.append({QRect(left, y, inner, rowHeight), text, row.font, row.colour,
                             row.centred ? Qt::AlignHCenter : Qt::AlignLeft});
        y += rowHeight;
    };
    for (const Row &row : above)
        place(row);
    if (withCode) {
        y += pad / 2;
        layout.code = QRect(layout.box.left() + (layout.box.width() - codeSide) / 2, y, codeSide, codeSide);
        y += codeSide + pad - pad / 2;
        if (scaled_.width() != codeSide)
            scaled_ = scaledQrCode(code_, module);
    }
    for (qsizetype i = 0; i < below.size(); ++i) {
        if (i == listStart && withCode)
            y += pad;
        place(below[i]);
    }

    layout_ = layout;
    box_->setGeometry(layout_.box);
    box_->setVisible(!layout_.box.isEmpty());
    box_->update();
}

void PhonesScreen::paintBox(QPainter &painter) const
{
    // In the box's own coordinates.
    painter.translate(-layout_.box.topLeft());
    painter.fillRect(layout_.box, kBoxColour);
    const int border = std::max(1, height() / kBorderParts);
    painter.fillRect(QRect(layout_.box.topLeft(), QSize(layout_.box.width(), border)), kHeadingColour);
    painter.fillRect(QRect(layout_.box.bottomLeft() - QPoint(0, border - 1), QSize(layout_.box.width(), border)),
                     kHeadingColour);
    if (!layout_.code.isEmpty())
        painter.drawImage(layout_.code.topLeft(), scaled_);
    for (const Line &line : layout_.lines) {
        painter.setFont(line.font);
        painter.setPen(line.colour);
        painter.drawText(line.rect, int(line.alignment | Qt::AlignVCenter | Qt::TextSingleLine), line.text);
    }
}

} // namespace lirana
