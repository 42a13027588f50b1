// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/device/mci_device.h"

#include "platform/runtime/numbered_error.h"

namespace platform {

// Defaults for a one-track device: track 1 starts at 0, and any other track number raises
// NotAvailable.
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

// Matches the default canEject of false.
void MciDevice::eject() { throw NumberedError(err::NotAvailable); }

}  // namespace platform
