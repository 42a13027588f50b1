// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens the device that a command names. It sits above the devices it builds.

#include "platform/media/device/mci_device.h"

#include <QString>

#include <memory>

namespace platform {

// Opens a device by its type ("CDAudio", "WaveAudio", "Sequencer", any case).
// An unknown type raises DeviceNotOpen.
std::unique_ptr<MciDevice> openMciDevice(const QString& deviceType, const QString& fileName, DeviceNotifier notify);

}  // namespace platform
