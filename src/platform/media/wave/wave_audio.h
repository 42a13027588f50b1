// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "WaveAudio" device: plays a WAV file through a sound stream.

#include "platform/media/device/mci_device.h"

#include <QString>

#include <memory>

namespace platform {

// Opens `fileName` stopped at its start. A file that is missing, unreadable,
// not a WAV or holds no sound raises InvalidFilename; with no sound server it
// raises DriverLoad. Nothing stays open after a failure.
std::unique_ptr<MciDevice> openWaveAudio(const QString& fileName, DeviceNotifier notify);

}  // namespace platform
