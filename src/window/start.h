// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start: the toolkit, the window shown, and what is begun beside them.

#include <functional>
#include <optional>

class cdplayer;

// What the desktop adds around the window.
struct StartHooks {
    // Runs once the toolkit is up, before the window is built: an exit code ends the program there.
    std::function<std::optional<int>()> beforeWindow;
    // Sees the window once it is built, just before it is shown.
    std::function<void(cdplayer& window)> beforeShow;
    // Runs from the event loop once the window is shown.
    std::function<void(cdplayer& window)> afterShow;
};
int startPlayer(int argc, char** argv, const StartHooks& hooks);
