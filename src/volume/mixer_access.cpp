// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the system mixer, finding its speaker volume control, writing a value.

#include "window/cdplayer.h"

#include "platform/widgets/message_box.h"

#include <array>
#include <cstring>

using platform::False16;
using platform::True16;

namespace {
// The details record for one value of `control`, held in `block`.
platform::MIXERCONTROLDETAILS valueDetails(const platform::MIXERCONTROL& control, std::int32_t& block)
{
    // The record points at the caller's `block` and holds a single int32 value for one channel, so
    // `block` must still exist when the returned details are used.
    platform::MIXERCONTROLDETAILS details;
    details.cbStruct = sizeof(platform::MIXERCONTROLDETAILS);
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = 0;
    details.cbDetails = sizeof(block);
    details.paDetails = &block;
    return details;
}
}  // namespace

Bool16 cdplayer::MIXER_Open()
{
    MIXER_Close();  // a replaced handle is closed, so choosing CD again leaks no connection
    // Any nonzero result stays in MixerResult, and the window shows a message and returns False16
    // before it looks for any control.
    state.MixerResult = static_cast<std::int32_t>(platform::mixerOpen(&state.hMixer, 0, 0, 0, 0));
    if (state.MixerResult != 0) {
        platform::MsgBox("Couldn't open the mixer.");
        return False16;
    }
    // The result of the lookup is not checked: when it fails, VolumeControl keeps its earlier
    // contents, and CD_ShowVolume reads a maximum of 0 as no control.
    MIXER_GetControl(state.hMixer, platform::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                     platform::MIXERCONTROL_CONTROLTYPE_VOLUME, state.VolumeControl);
    return True16;
}

// Two queries: first the line with the given component type, then the first control of the given
// type on that line's ID.
Bool16 cdplayer::MIXER_GetControl(platform::HMIXER hMixer, std::uint32_t componentType, std::uint32_t controlType,
                                  platform::MIXERCONTROL& control)
{
    platform::MIXERLINE line;
    line.cbStruct = sizeof(platform::MIXERLINE);
    line.dwComponentType = componentType;
    // When the line is not found, the call returns False16 and `control` is not written.
    if (platform::mixerGetLineInfoA(hMixer, &line, platform::MIXER_GETLINEINFOF_COMPONENTTYPE) != 0) return False16;

    // The control is read into a zeroed scratch block and copied into `control` only after the
    // query succeeds, so a failed query leaves the caller's control as it was.
    std::array<unsigned char, sizeof(platform::MIXERCONTROL)> block{};
    platform::MIXERLINECONTROLS controls;
    controls.cbStruct = sizeof(platform::MIXERLINECONTROLS);
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = controlType;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(platform::MIXERCONTROL);
    controls.pamxctrl = block.data();
    control.cbStruct = sizeof(platform::MIXERCONTROL);
    Bool16 result = False16;
    if (platform::mixerGetLineControlsA(hMixer, &controls, platform::MIXER_GETLINECONTROLSF_ONEBYTYPE) == 0) {
        std::memcpy(&control, block.data(), block.size());
        result = True16;
    }
    return result;
}

// Writes one value through a details record built by valueDetails; the raw result is kept in
// MixerResult, and True16 means the mixer returned 0.
Bool16 cdplayer::MIXER_SetVolume(platform::HMIXER hMixer, const platform::MIXERCONTROL& control, std::int32_t value)
{
    std::int32_t block = value;
    platform::MIXERCONTROLDETAILS details = valueDetails(control, block);
    state.MixerResult = static_cast<std::int32_t>(
        platform::mixerSetControlDetails(hMixer, &details, platform::MIXER_SETCONTROLDETAILSF_VALUE));
    return state.MixerResult == 0 ? True16 : False16;
}

// Reads the speaker volume, as the mixer last heard it from the server, into `value`; on failure
// `value` is left as it was.
Bool16 cdplayer::MIXER_GetVolume(platform::HMIXER hMixer, const platform::MIXERCONTROL& control, std::int32_t& value)
{
    std::int32_t block = 0;
    platform::MIXERCONTROLDETAILS details = valueDetails(control, block);
    if (platform::mixerGetControlDetailsA(hMixer, &details, platform::MIXER_GETCONTROLDETAILSF_VALUE) != 0)
        return False16;
    value = block;
    return True16;
}

// A handle of 0 means no mixer is open; setting it back to 0 makes a second call harmless, as when
// MIXER_Open closes first and the destructor closes again.
void cdplayer::MIXER_Close()
{
    if (state.hMixer != 0) platform::mixerClose(state.hMixer);
    state.hMixer = 0;
}
