/*
 * Hides every top-level window, asks the event loop to exit, then unwinds the caller by throwing
 * ApplicationEnded.
 */
#include "platform/application.h"

#include "platform/error_modes.h"

#include <QApplication>
#include <QWidget>

namespace platform {

void EndApplication()
{
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    QCoreApplication::exit(0);
    throw ApplicationEnded{};
}

}  // namespace platform
