// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/flat_button.h"

#include <QPainter>

namespace platform {

namespace {
const QColor FocusLine(0, 0, 128);
}

FlatButton::FlatButton(const QString& caption, QColor background, QWidget* parent)
    : QPushButton(caption, parent), background_(background)
{
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    // The border is 2 pixels wide in navy while the button has focus, and 1 pixel wide in grey
    // otherwise.
    const int line = hasFocus() ? 2 : 1;
    painter.setPen(
        QPen(hasFocus() ? FocusLine : QColor(128, 128, 128), line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The rectangle is inset by half the pen width so the whole stroke falls inside the widget: a
    // 2-pixel line is centred 1 pixel in.
    const qreal inset = line / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));

    // The text is centred in the area inside the border.
    const QRect inside = rect().adjusted(line, line, -line, -line);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // TextShowMnemonic draws the "&" shortcut as an underlined letter.
    painter.drawText(inside, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace platform
