// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/twips.h"

#include <QWidget>

#include <cmath>

namespace window {

// Divides by 15 and scales by logical dpi over 96, then rounds to the nearest value. For example,
// 500 twips gives 33.33, which becomes 33, at 96 dpi, and 41.67, which becomes 42, at 120 dpi. A
// null widget counts as 96 dpi.
int twips(int value, const QWidget* widget)
{
    const double dpi = widget ? widget->logicalDpiX() : 96.0;
    return static_cast<int>(std::lround(value / 15.0 * dpi / 96.0));
}

// Each of the four values is rounded on its own, so the right edge is not rounded from left plus
// width as one sum.
QRect twipsRect(int left, int top, int width, int height, const QWidget* widget)
{
    return QRect(twips(left, widget), twips(top, widget), twips(width, widget), twips(height, widget));
}

}  // namespace window
