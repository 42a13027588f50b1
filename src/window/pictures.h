// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's icon and the pictures of its device buttons, drawn in code.

#include <QIcon>

namespace window {

QIcon globeIcon();          // blue sea, green land
QIcon discInDriveIcon();    // CD Player
QIcon beamedNotesIcon();    // Wave
QIcon singleNoteIcon();     // Midi
QIcon lightningIcon();      // Stop
QIcon noEntryIcon();        // Exit

}  // namespace window
