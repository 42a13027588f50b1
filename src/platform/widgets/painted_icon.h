// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Icons drawn in code, painted at the size they are shown at when first shown
// at it, instead of at every size up front.

#include <QIcon>
#include <QList>
#include <QSize>

#include <functional>

class QPainter;

namespace platform {

// Paints the picture for `mode` on a square canvas, `canvas` units a side.
using IconPainting = std::function<void(QPainter& painter, QIcon::Mode mode)>;

// `offered` are the pixel sizes the icon names as its own (a window manager
// picks among them); any other size is painted as asked too. Unless
// `paintsDisabled`, the disabled picture is the style's dimmed normal one.
QIcon paintedIcon(IconPainting paint, double canvas, QList<QSize> offered, bool paintsDisabled);

}  // namespace platform
