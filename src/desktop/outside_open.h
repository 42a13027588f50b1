// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens what the desktop hands over as a user would: presses the device's button,
// answers its open dialog with the file, then presses the media control's Play.

#include "desktop/open_request.h"

class cdplayer;

namespace desktop {

// True while no device is chosen: the device buttons can be pressed.
bool panelIdle(const cdplayer& window);

// Opens and plays `request` when the panel is idle; returns false (and does nothing)
// while a device is active. A request for no device shows "Invalid filename.".
bool openFromOutside(cdplayer& window, const OpenRequest& request);

}  // namespace desktop
