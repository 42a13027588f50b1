// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/start.h"

#include "platform/runtime/font_config.h"
#include "platform/sound/mixer.h"
#include "window/cdplayer.h"

#include <QApplication>

int startPlayer(int argc, char** argv, const std::function<void(QWidget& window)>& beforeShow)
{
    platform::mixerConnectAhead();  // for Form_Load's volume write, while the toolkit starts
    platform::FontConfigLoad fontConfig;  // read while the toolkit connects to the display
    QApplication app(argc, argv);
    QApplication::setApplicationName("Mavo Cd Player");
    QApplication::setDesktopFileName(CDPLAYER_APP_ID);
    fontConfig.wait();
    cdplayer window;
    if (beforeShow) beforeShow(window);
    window.show();
    return QApplication::exec();
}
