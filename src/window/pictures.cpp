// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/pictures.h"

#include "platform/widgets/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace window {

namespace {
// Draws on a 32 x 32 canvas, offered at 16 and 32 and at twice those for dense screens.
QIcon drawn(std::function<void(QPainter&)> paint)
{
    // The icon mode is ignored, so every mode gets the same drawing. The lambda takes paint by
    // move, so each icon owns its own painting function.
    return platform::paintedIcon([paint = std::move(paint)](QPainter& g, QIcon::Mode) { paint(g); }, 32,
                                 {QSize(16, 16), QSize(32, 32), QSize(64, 64)}, false);
}

// Draws an 8 x 6 note head centred on (x, y) with the caller's brush. The stem is always black,
// 1.8 wide, starts at x + 3 and rises 16 units from y to y - 16.
void note(QPainter& g, double x, double y)
{
    g.drawEllipse(QRectF(x - 4, y - 3, 8, 6));
    g.fillRect(QRectF(x + 3, y - 16, 1.8, 16), Qt::black);
}
}  // namespace

// Draws the sea as a circle. The clip to the same 28 x 28 ellipse then keeps the land shapes,
// drawn with no pen, from spilling past the globe's edge.
QIcon globeIcon()
{
    return drawn([](QPainter& g) {
        g.setPen(QPen(QColor(0, 0, 128), 1.5));
        g.setBrush(QColor(0, 0, 255));
        g.drawEllipse(QRectF(2, 2, 28, 28));
        g.setClipRegion(QRegion(2, 2, 28, 28, QRegion::Ellipse));
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0, 160, 0));
        QPainterPath land;
        land.moveTo(6, 8); land.cubicTo(12, 4, 18, 8, 15, 14); land.cubicTo(13, 18, 16, 22, 12, 27);
        land.cubicTo(8, 24, 4, 16, 6, 8);
        land.moveTo(19, 5); land.cubicTo(26, 6, 30, 12, 27, 18); land.cubicTo(24, 16, 20, 18, 21, 12);
        land.cubicTo(18, 10, 17, 7, 19, 5);
        land.moveTo(20, 22); land.cubicTo(24, 20, 27, 23, 24, 27); land.cubicTo(21, 28, 19, 25, 20, 22);
        g.drawPath(land);
    });
}

// The disc is drawn after the drive, so its lower part covers the drive's top. The dark slot and
// the green light are then filled over both.
QIcon discInDriveIcon()
{
    return drawn([](QPainter& g) {
        g.setPen(QPen(Qt::black, 1));
        g.setBrush(QColor(160, 160, 160));
        g.drawRect(QRectF(2, 18, 28, 10));          // the drive
        g.setBrush(QColor(220, 220, 230));
        g.drawEllipse(QRectF(6, 2, 20, 20));         // the disc, half in the slot
        g.setBrush(QColor(192, 192, 192));
        g.drawEllipse(QRectF(13, 9, 6, 6));
        g.fillRect(QRectF(3, 19, 26, 3), QColor(64, 64, 64));
        g.fillRect(QRectF(24, 24, 3, 2), QColor(0, 200, 0));
    });
}

// The beam's left end (12, 9) is the top of the first stem: x = 9 + 3, y = 25 - 16. Its right end
// (25, 6) is the top of the second stem: x = 22 + 3, y = 22 - 16. The 4-unit-deep beam therefore
// joins both stems.
QIcon beamedNotesIcon()
{
    return drawn([](QPainter& g) {
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::black);
        note(g, 9, 25);
        note(g, 22, 22);
        QPainterPath beam;
        beam.moveTo(12, 9); beam.lineTo(25, 6); beam.lineTo(25, 10); beam.lineTo(12, 13); beam.closeSubpath();
        g.drawPath(beam);
    });
}

// The stem of the note at (14, 25) spans x from 17 to 18.8 and tops out at y = 9. The flag starts
// at (18.8, 9), the stem's top right corner.
QIcon singleNoteIcon()
{
    return drawn([](QPainter& g) {
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::black);
        note(g, 14, 25);
        QPainterPath flag;
        flag.moveTo(18.8, 9); flag.cubicTo(24, 12, 25, 15, 23, 19); flag.cubicTo(23, 15, 21, 14, 18.8, 13);
        g.drawPath(flag);
    });
}

QIcon lightningIcon()
{
    return drawn([](QPainter& g) {
        g.setPen(QPen(QColor(128, 96, 0), 1));
        g.setBrush(QColor(255, 230, 0));
        QPainterPath bolt;
        bolt.moveTo(19, 1); bolt.lineTo(7, 17); bolt.lineTo(15, 17); bolt.lineTo(11, 31);
        bolt.lineTo(25, 12); bolt.lineTo(17, 12); bolt.lineTo(22, 1); bolt.closeSubpath();
        g.drawPath(bolt);
    });
}

// The ring has radius 12 around (16, 16) and a 4-unit pen, so its stroke runs from 10 to 14 out
// from the centre. The bar's ends lie about 10.6 out, inside that stroke, so the bar meets the
// ring without poking past it.
QIcon noEntryIcon()
{
    return drawn([](QPainter& g) {
        g.setPen(QPen(QColor(200, 0, 0), 4));
        g.setBrush(Qt::NoBrush);
        g.drawEllipse(QRectF(4, 4, 24, 24));
        g.drawLine(QPointF(8.5, 8.5), QPointF(23.5, 23.5));
    });
}

}  // namespace window
