// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the player: one window, shown until it is closed.

#include "desktop/desktop_start.h"

int main(int argc, char** argv) { return startDesktopPlayer(argc, argv); }
