// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/transport_icons.h"

#include "platform/widgets/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {
using Button = MediaControl::Button;
// Icons are drawn on a 16 by 16 grid, and every coordinate below is in these units.
constexpr int Size = 16;

// A triangle with its upright base at x0, from y 3 to 13, and its tip at (x1, 8): triangle(13, 5)
// points left and triangle(3, 11) points right.
QPainterPath triangle(double x0, double x1)  // pointing right when x0 < x1
{
    QPainterPath p;
    p.moveTo(x0, 3);
    p.lineTo(x1, 8);
    p.lineTo(x0, 13);
    p.closeSubpath();
    return p;
}

// Fills each shape with the painter's current brush. The caller chooses the colour and turns the
// pen off, so no shape gets an outline.
void draw(QPainter& g, Button button)
{
    switch (button) {
    case Button::Prev: g.fillRect(QRectF(3, 3, 2, 10), g.brush()); g.drawPath(triangle(13, 5)); break;
    case Button::Next: g.drawPath(triangle(3, 11)); g.fillRect(QRectF(11, 3, 2, 10), g.brush()); break;
    case Button::Play: g.drawPath(triangle(5, 12)); break;
    case Button::Pause: g.fillRect(QRectF(4, 3, 3, 10), g.brush()); g.fillRect(QRectF(9, 3, 3, 10), g.brush()); break;
    // Back and Step are two triangles that meet at x 8.
    case Button::Back: g.drawPath(triangle(8, 2)); g.drawPath(triangle(14, 8)); break;
    case Button::Step: g.drawPath(triangle(2, 8)); g.drawPath(triangle(8, 14)); break;
    case Button::Stop: g.fillRect(QRectF(4, 4, 8, 8), g.brush()); break;
    // Only an enabled icon, which is painted black, turns the dot red; a disabled one stays grey.
    case Button::Record: if (g.brush().color() == Qt::black) g.setBrush(QColor(160, 0, 0));
            g.drawEllipse(QRectF(4, 4, 8, 8)); break;
    case Button::Eject: {
        QPainterPath p;
        p.moveTo(8, 3);
        p.lineTo(13, 9);
        p.lineTo(3, 9);
        p.closeSubpath();
        g.drawPath(p);
        g.fillRect(QRectF(3, 11, 10, 2), g.brush());
        break;
    }
    }
}

}  // namespace

QIcon transportIcon(MediaControl::Button button)
{
    // Offered at twice the size, crisp on dense screens.
    return paintedIcon(
        [button](QPainter& g, QIcon::Mode mode) {
            g.setPen(Qt::NoPen);
            // Disabled icons are grey; every other mode is black.
            g.setBrush(mode == QIcon::Disabled ? QColor(128, 128, 128) : QColor(Qt::black));
            draw(g, button);
        },
        Size, {QSize(Size * 2, Size * 2)}, true);
}

}  // namespace platform
