// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/frame_box.h"

#include <QPainter>

namespace platform {

namespace {
constexpr int CaptionLeft = 6;     // where the break in the line starts
constexpr int CaptionPadding = 4;  // blank on either side of the caption
}  // namespace

FrameBox::FrameBox(const QString& caption, QColor captionColor, QWidget* parent)
    : QGroupBox(caption, parent), captionColor_(captionColor)
{
}

void FrameBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // The line runs through the middle of the caption's first line.
    const int lineTop = metrics.height() / 2;
    const QRect caption(CaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * CaptionPadding, metrics.height());

    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(caption));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, lineTop, -1, -1));
    painter.restore();

    painter.setPen(captionColor_);
    painter.drawText(caption.adjusted(CaptionPadding, 0, -CaptionPadding, 0), Qt::AlignLeft | Qt::AlignTop, title());
}

}  // namespace platform
