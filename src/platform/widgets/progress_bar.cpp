// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/progress_bar.h"

#include "platform/runtime/numbered_error.h"

#include <cmath>

namespace platform {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    redraw();
}

void ProgressBar::setMin(float min)
{
    // A minimum above the maximum is refused; a valid one pulls the value up into range.
    if (min > max_) throw NumberedError(err::InvalidPropertyValue);
    min_ = min;
    value_ = std::max(value_, min_);
    redraw();
}

void ProgressBar::setMax(float max)
{
    // A maximum below the minimum is refused; a valid one pulls the value down into range.
    if (max < min_) throw NumberedError(err::InvalidPropertyValue);
    max_ = max;
    value_ = std::min(value_, max_);
    redraw();
}

void ProgressBar::setValue(float value)
{
    // Written in negated form so that a NaN, which fails both comparisons, is refused as well.
    if (!(value >= min_ && value <= max_)) throw NumberedError(err::InvalidPropertyValue);
    value_ = value;
    redraw();
}

void ProgressBar::redraw()
{
    // The base bar holds integers, so all three values are rounded, with halves rounded away from
    // zero: 2.5 shows as 3.
    QProgressBar::setRange(static_cast<int>(std::lround(min_)), static_cast<int>(std::lround(max_)));
    QProgressBar::setValue(static_cast<int>(std::lround(value_)));
}

}  // namespace platform
