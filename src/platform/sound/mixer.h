// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system mixer over the sound server. Mixer 0 is the server; its speaker
// line (component type 4) is the default sink, whose volume control
// (type 0x50030001, identifier 0) runs from 0 to 65535.
//
// Every call returns 0 on success and a non-zero code otherwise.
//
// Threads: an open handle watches the default sink over a connection of its
// own, kept current by the server's news of its sinks, so calls on it answer
// from what the server last said and send a change without waiting for the
// server: they never wait on it. Opening one connects and waits up to 1.5 s for
// the server, in a local event loop that takes no user input when called on the
// window's thread. Calls on mixer 0 itself (handle 0) connect for their own
// length on the caller's thread and wait: up to 1.5 s to connect, then up to
// 2 s for each request.

#include <cstdint>

namespace platform {

using HMIXER = std::uint32_t;  // 0 names mixer 0 itself

inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr unsigned MIXER_GETLINEINFOF_COMPONENTTYPE = 3;
inline constexpr unsigned MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;
inline constexpr unsigned MIXER_GETCONTROLDETAILSF_VALUE = 0;
inline constexpr unsigned MIXER_SETCONTROLDETAILSF_VALUE = 0;
inline constexpr unsigned MMSYSERR_NOERROR = 0;
inline constexpr unsigned MMSYSERR_ERROR = 1;
inline constexpr unsigned MMSYSERR_BADDEVICEID = 2;
inline constexpr unsigned MMSYSERR_INVALHANDLE = 5;
inline constexpr unsigned MMSYSERR_INVALPARAM = 11;
inline constexpr unsigned MIXERR_INVALLINE = 1024;
inline constexpr unsigned MIXERR_INVALCONTROL = 1025;

struct MIXERLINE {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwDestination = 0;
    std::uint32_t dwSource = 0;
    std::uint32_t dwLineID = 0;
    std::uint32_t fdwLine = 0;
    std::uint32_t dwUser = 0;
    std::uint32_t dwComponentType = 0;
    std::uint32_t cChannels = 0;
    std::uint32_t cConnections = 0;
    std::uint32_t cControls = 0;
    char szShortName[16] = {};
    char szName[64] = {};
    struct {
        std::uint32_t dwType = 0;
        std::uint32_t dwDeviceID = 0;
        std::uint16_t wMid = 0;
        std::uint16_t wPid = 0;
        std::uint32_t vDriverVersion = 0;
        char szPname[32] = {};
    } Target;
};
static_assert(sizeof(MIXERLINE) == 168);

// The program's own layout of a mixer control record.
struct MIXERCONTROL {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwControlID = 0;
    std::uint32_t dwControlType = 0;
    std::uint32_t fdwControl = 0;
    std::uint32_t cMultipleItems = 0;
    char szShortName[16] = {};
    char szName[64] = {};
    std::int32_t lMinimum = 0;
    std::int32_t lMaximum = 0;
    std::uint32_t reserved[11] = {};
};
static_assert(sizeof(MIXERCONTROL) == 152);

struct MIXERLINECONTROLS {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwLineID = 0;
    std::uint32_t dwControlType = 0;  // or the control's identifier, by the lookup flag
    std::uint32_t cControls = 0;
    std::uint32_t cbmxctrl = 0;
    void* pamxctrl = nullptr;
};

struct MIXERCONTROLDETAILS {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwControlID = 0;
    std::uint32_t cChannels = 0;
    std::uint32_t cMultipleItems = 0;
    std::uint32_t cbDetails = 0;
    void* paDetails = nullptr;
};

// Starts connecting, on a thread of its own, for the next call on mixer 0 itself
// that needs the server, so that a program whose start writes the speaker volume
// finds the server connected by the time it does. That one call takes the
// connection, or the failure to make it; the calls after it connect for their
// own length again.
void mixerConnectAhead();

unsigned mixerOpen(HMIXER* mixer, unsigned deviceId, std::uintptr_t callback, std::uintptr_t instance, unsigned flags);
unsigned mixerClose(HMIXER mixer);
unsigned mixerGetLineInfoA(HMIXER mixer, MIXERLINE* line, unsigned flags);
unsigned mixerGetLineControlsA(HMIXER mixer, MIXERLINECONTROLS* controls, unsigned flags);
// Reads the speaker volume as the server last told it, on the control's scale.
unsigned mixerGetControlDetailsA(HMIXER mixer, MIXERCONTROLDETAILS* details, unsigned flags);
unsigned mixerSetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS* details, unsigned flags);

}  // namespace platform
