/*
 * Paints the transport button icons with QPainter on a 16-unit grid, using filled rectangles,
 * triangles and an ellipse chosen by index. The shapes carry no pen, only a brush that is black
 * when enabled and grey when disabled. Each icon is built through paintedIcon with a 32×32 size.
 */
#include "platform/transport_icons.h"

#include "platform/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {
constexpr int Size = 16;

// The triangle spans y 3 to 13 with its tip at (x1, 8); triangle(13, 5) therefore points left.
QPainterPath triangle(double x0, double x1)  // pointing right when x0 < x1
{
    QPainterPath p;
    p.moveTo(x0, 3);
    p.lineTo(x1, 8);
    p.lineTo(x0, 13);
    p.closeSubpath();
    return p;
}

void draw(QPainter& g, int index)
{
    switch (index) {
    case 0: g.fillRect(QRectF(3, 3, 2, 10), g.brush()); g.drawPath(triangle(13, 5)); break;   // Prev
    case 1: g.drawPath(triangle(3, 11)); g.fillRect(QRectF(11, 3, 2, 10), g.brush()); break;  // Next
    case 2: g.drawPath(triangle(5, 12)); break;                                                // Play
    case 3: g.fillRect(QRectF(4, 3, 3, 10), g.brush()); g.fillRect(QRectF(9, 3, 3, 10), g.brush()); break;  // Pause
    // The second triangle's tip lands on the first's base at x 8, giving a double arrow.
    case 4: g.drawPath(triangle(8, 2)); g.drawPath(triangle(14, 8)); break;                   // Back
    case 5: g.drawPath(triangle(2, 8)); g.drawPath(triangle(8, 14)); break;                   // Step
    case 6: g.fillRect(QRectF(4, 4, 8, 8), g.brush()); break;                                 // Stop
    // Red only over the normal black brush, so the disabled grey stays grey.
    case 7: if (g.brush().color() == Qt::black) g.setBrush(QColor(160, 0, 0));
            g.drawEllipse(QRectF(4, 4, 8, 8)); break;           // Record
    case 8: {                                                                                  // Eject
        QPainterPath p;
        p.moveTo(8, 3);
        p.lineTo(13, 9);
        p.lineTo(3, 9);
        p.closeSubpath();
        g.drawPath(p);
        g.fillRect(QRectF(3, 11, 10, 2), g.brush());
        break;
    }
    // An unknown index paints nothing.
    default: break;
    }
}

}  // namespace

QIcon transportIcon(int index)
{
    // Offered at twice the size, crisp on dense screens.
    return paintedIcon(
        [index](QPainter& g, QIcon::Mode mode) {
            // No pen, so each shape is filled only and the brush alone sets its colour.
            g.setPen(Qt::NoPen);
            g.setBrush(mode == QIcon::Disabled ? QColor(128, 128, 128) : QColor(Qt::black));
            draw(g, index);
        },
        Size, {QSize(Size * 2, Size * 2)}, true);
}

}  // namespace platform
