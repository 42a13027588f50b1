// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player as the desktop starts it: the command line read, the window shown,
// drops taken, and what the command line names opened and played.

// Runs the player until it ends; returns the program's exit code.
int startDesktopPlayer(int argc, char** argv);
