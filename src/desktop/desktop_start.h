// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player as the desktop starts it: the command line read, the window shown,
// drops taken, and what the command line names opened and played.

#include <functional>

class QWidget;

// Runs the player until it ends; returns the program's exit code. `watch` (when set) sees the
// window once it is built, just before it is shown: the start-up benchmark's probe.
int startDesktopPlayer(int argc, char** argv, const std::function<void(QWidget& window)>& watch = {});
