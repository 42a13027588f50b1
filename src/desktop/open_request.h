// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the desktop hands the player to open (a command-line argument, a dropped
// file, a D-Bus OpenUri): a file name, a drive or a URI, and which device plays it.

#include <QString>

class QUrl;

namespace desktop {

struct OpenRequest {
    enum class Device {
        None,  // neither a WAV, a MIDI file nor a disc: "Invalid filename."
        Wave,
        Midi,
        Cd,
    };
    Device device = Device::None;
    // The file for Wave and Midi; for Cd the drive or disc image (empty: the usual drive).
    QString path;
};

// Reads a command-line argument: a path (relative to the current folder), a file:// URI or a cdda:// URI.
OpenRequest openRequestFor(const QString& argument);
// The same for a URI (file://, cdda://); any other scheme opens nothing.
OpenRequest openRequestFor(const QUrl& url);

}  // namespace desktop
