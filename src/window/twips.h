// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Twips (1/1440 inch) to device-independent pixels: 15 twips a pixel at 96 dpi,
// scaled by the screen's logical dpi.

#include <QRect>

class QWidget;

namespace window {

int twips(int value, const QWidget* widget);
QRect twipsRect(int left, int top, int width, int height, const QWidget* widget);

}  // namespace window
