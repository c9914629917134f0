#include "widgets/wholeglyphdelegate.h"

#include <QFontMetrics>

#include <algorithm>

namespace lirana {

QSize WholeGlyphDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics fm(option.font);
    // The tallest marks of Latin text, above and below.
    const QRect ink = fm.boundingRect(QStringLiteral("ÁÉÍÓÚÑÜÅÇŁǺÂĄ|gjpqyÇ"));
    const int above = std::max(fm.ascent(), -ink.top());
    const int below = std::max(fm.descent(), ink.bottom() + 1);
    // The text is drawn centred on the line's height: equal room above
    // and below the font's own box.
    const int spare = std::max(above - fm.ascent(), below - fm.descent());
    size.setHeight(std::max(size.height(), fm.height() + 2 * spare + 2));
    return size;
}

} // namespace lirana
