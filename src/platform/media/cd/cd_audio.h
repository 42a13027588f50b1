// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "CDAudio" device: an audio CD played digitally through the sound stream,
// from a drive or a disc image (cd_medium.h says which).
//
// Positions are ms from the start of the disc, exact to the CD frame (1/75 s):
// a track's start in ms turns back into its first sector. Play runs from the
// current position to the end of the disc's run of audio tracks, across track
// boundaries without a gap. A data track does not play.

#include "platform/media/cd/cd_medium.h"
#include "platform/media/device/mci_device.h"

#include <functional>
#include <memory>

namespace platform {

// Opens the CD that setCdSource or CDPLAYER_CD_DEVICE names, else the default drive. The drive
// is opened and its table of contents read on a worker thread while the window
// keeps painting; this returns once the disc is ready. Errors: see openCdMedium;
// with the disc ready but no sound server, DriverLoad.
std::unique_ptr<MciDevice> openCdAudio(DeviceNotifier notify);

// The same on a medium of the caller's choosing; `openMedium` runs on the worker thread.
using CdMediumOpener = std::function<std::unique_ptr<CdMedium>()>;
std::unique_ptr<MciDevice> openCdAudio(const CdMediumOpener& openMedium, DeviceNotifier notify);

// Replaces where openCdAudio(notify) takes its disc from, until it is replaced again; an empty
// function restores openCdMedium. Tests put a drive stand-in here, whose tray a test machine lacks.
void setCdMediumOpener(CdMediumOpener openMedium);

}  // namespace platform
