// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/painted_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <map>
#include <tuple>

namespace platform {

namespace {
// Paints an icon through the caller's function at each size it is asked for, and keeps every
// result by pixel size and mode.
class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconPainting paint, double canvas, QList<QSize> offered, bool paintsDisabled)
        : paint_(std::move(paint)), canvas_(canvas), offered_(std::move(offered)), paintsDisabled_(paintsDisabled)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rect is in logical pixels, so it is scaled to device pixels: a 16x16 rect at ratio 2
        // paints a 32x32 pixmap.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return picture(size, mode); }

    // Qt asks in device pixels already: `scale` only says how dense the screen is.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap shown = picture(size, mode);
        shown.setDevicePixelRatio(scale);
        return shown;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Always square, on the smaller side: asked for 32x24, it answers 24x24.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return offered_; }

    // Qt takes ownership of the copy.
    QIconEngine* clone() const override { return new PaintedIconEngine(paint_, canvas_, offered_, paintsDisabled_); }

    QString key() const override { return QStringLiteral("painted"); }

private:
    // The picture at `pixels`, painted on first request.
    QPixmap picture(const QSize& pixels, QIcon::Mode mode)
    {
        // An empty size gives a null pixmap, and nothing is cached for it.
        if (pixels.isEmpty()) return {};
        // Active and Selected are folded into Normal, so they share one picture and one cache
        // entry.
        if (mode != QIcon::Disabled) mode = QIcon::Normal;
        const auto key = std::make_tuple(pixels.width(), pixels.height(), static_cast<int>(mode));
        if (const auto found = painted_.find(key); found != painted_.end()) return found->second;

        QPixmap painted;
        if (mode == QIcon::Disabled && !paintsDisabled_) {
            QStyleOption option;
            option.palette = QApplication::palette();
            // The dimmed picture is made by the style from the normal one, and this nested call
            // caches the normal picture too.
            painted =
                QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture(pixels, QIcon::Normal), &option);
        } else {
            painted = QPixmap(pixels);
            painted.fill(Qt::transparent);
            QPainter g(&painted);
            g.setRenderHint(QPainter::Antialiasing);
            // Maps canvas units to pixels: a canvas 16 units a side painted at 32x32 is scaled by
            // 2.
            g.scale(pixels.width() / canvas_, pixels.height() / canvas_);
            paint_(g, mode);
        }
        // Entries are never dropped, so the cache grows by one for each new size and mode.
        painted_.emplace(key, painted);
        return painted;
    }

    IconPainting paint_;
    double canvas_;
    QList<QSize> offered_;
    bool paintsDisabled_;
    std::map<std::tuple<int, int, int>, QPixmap> painted_;  // by width, height and mode
};
}  // namespace

QIcon paintedIcon(IconPainting paint, double canvas, QList<QSize> offered, bool paintsDisabled)
{
    return QIcon(new PaintedIconEngine(std::move(paint), canvas, std::move(offered), paintsDisabled));  // QIcon owns it
}

}  // namespace platform
