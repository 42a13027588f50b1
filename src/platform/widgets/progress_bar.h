// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A progress bar with single-precision minimum, maximum and value.

#include <QProgressBar>

namespace platform {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    float Min() const { return min_; }
    float Max() const { return max_; }
    float Value() const { return value_; }
    void setMin(float min);
    void setMax(float max);
    // A value outside Min..Max raises "Invalid property value" (380).
    void setValue(float value);

private:
    void redraw();
    float min_ = 0.0f;
    float max_ = 100.0f;
    float value_ = 0.0f;
};

}  // namespace platform
