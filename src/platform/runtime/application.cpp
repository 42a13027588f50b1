// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/application.h"

#include "platform/runtime/error_modes.h"

#include <QApplication>
#include <QWidget>

namespace platform {

void EndApplication()
{
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    // exit only makes the event loop return later; the throw abandons the running handler, and
    // Ignore and OnErrorGoTo rethrow it.
    QCoreApplication::exit(0);
    throw ApplicationEnded{};
}

}  // namespace platform
