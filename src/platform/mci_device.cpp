#include "platform/mci_device.h"

#include "platform/cd_audio.h"
#include "platform/numbered_error.h"
#include "platform/sequencer.h"
#include "platform/wave_audio.h"

namespace platform {

std::int64_t MciDevice::trackStartMs(int track) const
{
    if (track != 1) throw NumberedError(err::NotAvailable);
    return 0;
}

std::int64_t MciDevice::trackLengthMs(int track) const
{
    if (track != 1) throw NumberedError(err::NotAvailable);
    return lengthMs();
}

void MciDevice::eject() { throw NumberedError(err::NotAvailable); }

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
