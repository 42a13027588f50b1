// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/desktop_start.h"

#include "desktop/command_line.h"
#include "desktop/drop_target.h"
#include "desktop/mpris_service.h"
#include "desktop/outside_open.h"
#include "window/cdplayer.h"
#include "window/start.h"

int startDesktopPlayer(int argc, char** argv, const std::function<void(QWidget& window)>& watch)
{
    const desktop::CommandLine commandLine = desktop::readCommandLine(argc, argv);
    if (commandLine.exitCode) return *commandLine.exitCode;
    StartHooks hooks;
    hooks.beforeShow = [&](cdplayer& window) {
        new desktop::DropTarget(window);  // owned by the window
        new desktop::MprisService(window);
        if (watch) watch(window);
    };
    if (!commandLine.argument.isEmpty()) {
        hooks.afterShow = [&](cdplayer& window) {
            desktop::openFromOutside(window, desktop::openRequestFor(commandLine.argument));
        };
    }
    return startPlayer(argc, argv, hooks);
}
