// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/desktop_start.h"

#include "desktop/command_line.h"
#include "desktop/drop_target.h"
#include "desktop/mpris_service.h"
#include "desktop/outside_open.h"
#include "window/cdplayer.h"
#include "window/start.h"

#include <QTimer>

#include <chrono>

namespace {
// How long after the window is built the desktop's player controls are served: well after its first paint.
constexpr auto MprisAfterShow = std::chrono::milliseconds(200);
}  // namespace

int startDesktopPlayer(int argc, char** argv, const std::function<void(QWidget& window)>& watch)
{
    const desktop::CommandLine commandLine = desktop::readCommandLine(argc, argv);
    if (commandLine.exitCode) return *commandLine.exitCode;
    StartHooks hooks;
    hooks.beforeShow = [&](cdplayer& window) {
        new desktop::DropTarget(window);  // owned by the window
        // The desktop's player controls once the window is up: serving them connects to the
        // session bus with threads of its own, which should not slow the window's first paint.
        QTimer::singleShot(MprisAfterShow, &window, [&window] { new desktop::MprisService(window); });
        if (watch) watch(window);
    };
    if (!commandLine.argument.isEmpty()) {
        hooks.afterShow = [&](cdplayer& window) {
            desktop::openFromOutside(window, desktop::openRequestFor(commandLine.argument));
        };
    }
    return startPlayer(argc, argv, hooks);
}
