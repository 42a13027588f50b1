// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs slow work (a drive spinning up, a tray opening) on a worker thread while
// the window keeps painting, and returns once it is done.

#include <functional>

namespace platform {

// Waits in a local event loop that takes no user input, so no click arrives
// while the caller is in the middle of its work. Errors of `work` are rethrown
// here. Off the window's thread, `work` simply runs in place.
void callOffThread(const std::function<void()>& work);

}  // namespace platform
