// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame: a thin grey line around a group of controls, broken at the top left by its
// caption, which it draws in a colour of its own.

#include <QColor>
#include <QGroupBox>

namespace platform {

class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    FrameBox(const QString& caption, QColor captionColor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor captionColor_;
};

}  // namespace platform
