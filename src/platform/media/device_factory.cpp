// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/device_factory.h"

#include "platform/media/cd/cd_audio.h"
#include "platform/media/midi/sequencer.h"
#include "platform/media/wave/wave_audio.h"
#include "platform/runtime/numbered_error.h"

namespace platform {

std::unique_ptr<MciDevice> openMciDevice(const QString& deviceType, const QString& fileName, DeviceNotifier notify)
{
    const QString type = deviceType.toLower();
    if (type == QLatin1String("waveaudio")) return openWaveAudio(fileName, std::move(notify));
    if (type == QLatin1String("sequencer")) return openSequencer(fileName, std::move(notify));
    // A CD is not a file: the disc comes from the drive or the image that the platform names.
    if (type == QLatin1String("cdaudio")) return openCdAudio(std::move(notify));
    throw NumberedError(err::DeviceNotOpen);
}

}  // namespace platform
