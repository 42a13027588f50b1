/*
 * A progress bar whose limits and value are floats, checked on every change and shown by the Qt
 * bar rounded to whole numbers, with no text drawn.
 */
#include "platform/progress_bar.h"

#include "platform/numbered_error.h"

#include <cmath>

namespace platform {

namespace {
constexpr int InvalidPropertyValue = 380;
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    redraw();
}

void ProgressBar::setMin(float min)
{
    // A lower limit above the upper one is refused; an accepted one raises the value to it if
    // needed.
    if (min > max_) throw NumberedError(InvalidPropertyValue, "Invalid property value");
    min_ = min;
    value_ = std::max(value_, min_);
    redraw();
}

void ProgressBar::setMax(float max)
{
    if (max < min_) throw NumberedError(InvalidPropertyValue, "Invalid property value");
    max_ = max;
    value_ = std::min(value_, max_);
    redraw();
}

void ProgressBar::setValue(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= min_ && value <= max_)) throw NumberedError(InvalidPropertyValue, "Invalid property value");
    value_ = value;
    redraw();
}

void ProgressBar::redraw()
{
    // lround rounds halves away from zero, so limits 0.4 and 9.6 with a value of 5.5 show as 0..10
    // at 6.
    QProgressBar::setRange(static_cast<int>(std::lround(min_)), static_cast<int>(std::lround(max_)));
    QProgressBar::setValue(static_cast<int>(std::lround(value_)));
}

}  // namespace platform
