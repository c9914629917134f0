#pragma once
// Lines of a list tall enough for every glyph of the font: accented
// capitals ("É", "Ú", "Ñ") reach above the font's ascent in some fonts, and
// a line only as tall as the ascent and descent would cut their accents off.

#include <QStyledItemDelegate>

namespace lirana {

class WholeGlyphDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace lirana
