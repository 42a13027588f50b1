// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A flat push button: one background colour inside a thin grey line, and a thicker navy line
// while it has the keyboard focus.

#include <QColor>
#include <QPushButton>

namespace platform {

class FlatButton : public QPushButton {
    Q_OBJECT
public:
    FlatButton(const QString& caption, QColor background, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
};

}  // namespace platform
