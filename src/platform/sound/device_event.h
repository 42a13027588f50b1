// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a device, or the stream it plays through, reports on its own: the end of
// its media, or a failure with its error number. Raised on any thread; the media
// control delivers it on the window's thread.

#include <functional>

namespace platform {

enum class DeviceEvent { Ended, Failed };
using DeviceNotifier = std::function<void(DeviceEvent, int errorNumber)>;

}  // namespace platform
