// SPDX-License-Identifier: GPL-3.0-or-later
// The CD volume: steps of the speaker volume, and the volume bar. A step starts from the speaker
// volume as it is now, which someone else may have changed, or which may be another sink's since
// the default sink changed; when it cannot be read, from the level last set here.

#include "window/cdplayer.h"

#include "platform/runtime/error_modes.h"

#include <algorithm>

using platform::Ignore;
using platform::IgnoreTest;

namespace {
constexpr std::int32_t CdVolumeStep = 5000;
}

void cdplayer::CD_VolumeUp()
{
    std::int32_t v = 0;
    Ignore([&] { MIXER_GetVolume(state.hMixer, state.VolumeControl, state.CdVolume); });
    Ignore([&] { v = state.CdVolume + CdVolumeStep; });
    if (IgnoreTest([&] { return v > state.VolumeControl.lMaximum; })) Ignore([&] { v = state.VolumeControl.lMaximum; });
    Ignore([&] { MIXER_SetVolume(state.hMixer, state.VolumeControl, v); });
    Ignore([&] { state.CdVolume = v; });
    Ignore([&] { CD_ShowVolume(); });
}

void cdplayer::CD_VolumeDown()
{
    std::int32_t v = 0;
    Ignore([&] { MIXER_GetVolume(state.hMixer, state.VolumeControl, state.CdVolume); });
    Ignore([&] { v = state.CdVolume - CdVolumeStep; });
    if (IgnoreTest([&] { return v < state.VolumeControl.lMinimum; })) Ignore([&] { v = state.VolumeControl.lMinimum; });
    Ignore([&] { MIXER_SetVolume(state.hMixer, state.VolumeControl, v); });
    Ignore([&] { state.CdVolume = v; });
    Ignore([&] { CD_ShowVolume(); });
}

void cdplayer::CD_ShowVolume()
{
    // With no control found (maximum 0) the bar shows 0; a level beyond the
    // control's range is shown at the bar's end.
    const double maximum = state.VolumeControl.lMaximum;
    const double level = maximum == 0 ? 0.0 : state.CdVolume / maximum * prgVolume->Max();
    prgVolume->setValue(static_cast<float>(std::clamp(level, 0.0, static_cast<double>(prgVolume->Max()))));
}
