// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/desktop_start.h"

#include "desktop/command_line.h"
#include "desktop/drop_target.h"
#include "desktop/mpris_service.h"
#include "desktop/outside_open.h"
#include "window/cdplayer.h"
#include "window/start.h"

#include <QCoreApplication>

int startDesktopPlayer(int argc, char** argv, const std::function<void(QWidget& window)>& watch)
{
    desktop::CommandLine commandLine;
    StartHooks hooks;
    hooks.beforeWindow = [&] {
        commandLine = desktop::readCommandLine(QCoreApplication::arguments());
        return commandLine.exitCode;
    };
    hooks.beforeShow = [&](cdplayer& window) {
        new desktop::DropTarget(window);  // owned by the window
        new desktop::MprisService(window);
        if (watch) watch(window);
    };
    hooks.afterShow = [&](cdplayer& window) {
        if (!commandLine.argument.isEmpty())
            desktop::openFromOutside(window, desktop::openRequestFor(commandLine.argument));
    };
    return startPlayer(argc, argv, hooks);
}
