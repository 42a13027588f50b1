// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/start.h"

#include "platform/runtime/font_config.h"
#include "platform/sound/mixer.h"
#include "window/cdplayer.h"

#include <QApplication>
#include <QTimer>

int startPlayer(int argc, char** argv, const StartHooks& hooks)
{
    platform::mixerConnectAhead();  // for Form_Load's volume write, while the toolkit starts
    platform::FontConfigLoad fontConfig;  // read while the toolkit connects to the display
    QApplication app(argc, argv);
    QApplication::setApplicationName("Mavo Cd Player");
    QApplication::setApplicationVersion(CDPLAYER_VERSION);
    QApplication::setDesktopFileName(CDPLAYER_APP_ID);
    fontConfig.wait();
    cdplayer window;
    if (hooks.beforeShow) hooks.beforeShow(window);
    window.show();
    if (hooks.afterShow) {
        QTimer::singleShot(0, &window, [&] { hooks.afterShow(window); });
    }
    return QApplication::exec();
}
