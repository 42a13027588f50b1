// Starts the player: one window, shown until it is closed.

#include "window/cdplayer.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Mavo Cd Player");
    QApplication::setDesktopFileName(CDPLAYER_APP_ID);
    cdplayer window;
    window.show();
    return QApplication::exec();
}
