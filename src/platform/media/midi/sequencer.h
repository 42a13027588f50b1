// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Sequencer" device: plays a Standard MIDI File on FluidSynth's
// synthesizer through the sound server. Positions are in milliseconds.

#include "platform/media/device/mci_device.h"

#include <QString>

#include <memory>

namespace platform {

// Raises DriverLoad when there is no soundfont, FluidSynth cannot load it or
// there is no sound server, and InvalidFilename for a file that is not a MIDI file.
std::unique_ptr<MciDevice> openSequencer(const QString& fileName, DeviceNotifier notify);

}  // namespace platform
