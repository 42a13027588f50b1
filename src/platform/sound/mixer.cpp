// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/mixer.h"

#include "platform/runtime/numbered_error.h"
#include "platform/runtime/off_thread_call.h"
#include "platform/sound/pulse_connection.h"
#include "platform/sound/speaker_watch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

namespace {
using namespace std::chrono_literals;

constexpr std::uint32_t SpeakerLineId = 0;
constexpr std::uint32_t SpeakerVolumeControlId = 0;
constexpr std::int32_t VolumeMaximum = 65535;
constexpr auto ConnectTimeout = 1500ms;
const char* const DefaultSink = "@DEFAULT_SINK@";

// Open mixer handles: each one watches the speakers over a connection of its own.
struct Handles {
    std::mutex lock;
    std::map<HMIXER, std::shared_ptr<SpeakerWatch>> open;
    // Handles start at 1 because 0 names mixer 0 itself; each open takes the current value and
    // counts up.
    HMIXER next = 1;
    // Empty except between mixerConnectAhead and the mixer-0 call that takes it; guarded by `lock`
    // like the other fields.
    std::future<std::shared_ptr<PulseConnection>> ahead;  // for the next call on mixer 0 itself
};
Handles& handles()
{
    static Handles h;
    return h;
}

std::shared_ptr<PulseConnection> connect(PulseLoop loop)
{
    try {
        return std::make_shared<PulseConnection>("cdplayer mixer", ConnectTimeout, loop);
    } catch (const NumberedError&) {
        // A server that is missing or does not answer in time becomes null, which each caller
        // turns into its own return code.
        return nullptr;
    }
}

// Handle 0 names mixer 0 itself: such a call connects for its own length, and
// the calling thread runs the connection's loop while it waits. The first such
// call after mixerConnectAhead() takes the connection opened for it instead,
// made or not.
std::shared_ptr<PulseConnection> connectForOneCall()
{
    std::future<std::shared_ptr<PulseConnection>> ahead;
    {
        std::lock_guard guard(handles().lock);
        // The future is moved out under the lock but waited on after the lock is released, so a
        // slow connection holds up no other mixer call; the move leaves handles().ahead empty, so
        // only this one call takes it.
        ahead = std::move(handles().ahead);
    }
    return ahead.valid() ? ahead.get() : connect(PulseLoop::CallerThread);
}

std::shared_ptr<SpeakerWatch> watchFor(HMIXER mixer)
{
    std::lock_guard guard(handles().lock);
    const auto found = handles().open.find(mixer);
    // A copy of the pointer is returned, so a mixerClose on another thread cannot free the watch
    // while the caller still uses it.
    return found == handles().open.end() ? nullptr : found->second;
}

// Asks the server, over a connection made for this one call, about its default sink.
std::optional<SpeakerFacts> askForTheDefaultSink(const PulseConnection& server)
{
    struct Query {
        const PulseConnection* server;
        std::optional<SpeakerFacts> facts;
    } query{&server, std::nullopt};
    auto lock = server.lock();
    pa_operation* op = pa_context_get_sink_info_by_name(
        server.context(), DefaultSink,
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            // The callback runs once with the sink's info and again with eol set at the end of the
            // list, or once with a negative eol on failure; facts are kept only from the info
            // call, and every run wakes the waiter.
            if (eol == 0 && info)
                q->facts = SpeakerFacts{info->description ? info->description : "", info->channel_map,
                                        pa_cvolume_max(&info->volume)};
            q->server->signal();
        },
        &query);
    if (!server.await(op)) return std::nullopt;
    return query.facts;
}

bool setDefaultSinkVolume(const PulseConnection& server, const pa_channel_map& channels, pa_volume_t raw)
{
    pa_cvolume volume;
    // Every channel of the sink's own map gets the same level, so a balance between channels is
    // lost on a write.
    pa_cvolume_set(&volume, channels.channels, raw);
    struct Result {
        const PulseConnection* server;
        // Stays false if the callback never runs, so a timed-out request counts as failed.
        bool ok = false;
    } result{&server};
    auto lock = server.lock();
    pa_operation* op = pa_context_set_sink_volume_by_name(
        server.context(), DefaultSink, &volume,
        [](pa_context*, int success, void* data) {
            auto* r = static_cast<Result*>(data);
            r->ok = success != 0;
            r->server->signal();
        },
        &result);
    return server.await(op) && result.ok;
}

// The default sink: from what an open handle has heard, or, for mixer 0 itself, asked for now.
// `valid` turns false when the handle is not open.
std::optional<SpeakerFacts> speakersOf(HMIXER mixer, bool& valid)
{
    valid = true;
    if (mixer == 0) {
        const std::shared_ptr<PulseConnection> server = connectForOneCall();
        // The connection lives only for this call and closes as `server` goes at the return; an
        // empty result means the server gave no default sink or did not answer in time.
        if (server) return askForTheDefaultSink(*server);
        valid = false;
        return std::nullopt;
    }
    const std::shared_ptr<SpeakerWatch> watch = watchFor(mixer);
    if (!watch) {
        valid = false;
        return std::nullopt;
    }
    return watch->speakers();
}

// The control's 0..65535 and the server's volume, where 65536 is full. Reading is the inverse
// of writing: the least value of the control that writes the server's volume, so that each value
// of the control comes back from the server as itself.
pa_volume_t toServerVolume(std::int32_t value)
{
    // Worked: 65535 writes 65535 * 65536 / 65535 = 65536, the server's full volume; 32768 writes
    // 2147483648 / 65535, truncated to 32768; the 64-bit product keeps 65535 * 65536 from
    // overflowing an int32.
    return static_cast<pa_volume_t>(static_cast<std::int64_t>(value) * PA_VOLUME_NORM / VolumeMaximum);
}
std::int32_t fromServerVolume(pa_volume_t raw)
{
    // Rounding up undoes the truncation of writing: raw 32768 gives (32768 * 65535 + 65535) /
    // 65536 = 32768, raw 1 gives 1, and a volume above full such as 100000 is capped at 65535.
    const std::int64_t value = (static_cast<std::int64_t>(raw) * VolumeMaximum + PA_VOLUME_NORM - 1) / PA_VOLUME_NORM;
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, VolumeMaximum));
}

void copyName(char* to, std::size_t size, const std::string& from)
{
    std::memset(to, 0, size);
    // Zero-filling first keeps the last byte NUL even when `from` is cut to size - 1 characters;
    // size must not be 0.
    std::strncpy(to, from.c_str(), size - 1);
}
}  // namespace

void mixerConnectAhead()
{
    std::lock_guard guard(handles().lock);
    // One connection is opened ahead at a time: while one waits to be taken, a second call does
    // nothing.
    if (handles().ahead.valid()) return;
    try {
        // std::async raises std::system_error when it cannot start a thread; `ahead` then stays
        // empty and the next mixer-0 call connects by itself.
        handles().ahead = std::async(std::launch::async, [] { return connect(PulseLoop::CallerThread); });
    } catch (const std::system_error&) {
        // No thread to spare: the call connects for itself.
    }
}

unsigned mixerOpen(HMIXER* mixer, unsigned deviceId, std::uintptr_t, std::uintptr_t, unsigned flags)
{
    // Zeroed before any other check, so every failing return below leaves the caller holding 0.
    if (!mixer) return MMSYSERR_INVALPARAM;
    *mixer = 0;
    // Only device 0 with no flags is known; the callback and instance arguments are not used.
    if (deviceId != 0 || flags != 0) return MMSYSERR_BADDEVICEID;
    std::shared_ptr<SpeakerWatch> watch;
    try {
        // The window keeps painting while the server is reached, or found not to answer.
        callOffThread([&] { watch = std::make_shared<SpeakerWatch>(ConnectTimeout); });
    } catch (const NumberedError&) {
        return MMSYSERR_ERROR;
    }
    // The lock is taken only after the slow connection is made, so other mixer calls are not held
    // up meanwhile.
    std::lock_guard guard(handles().lock);
    const HMIXER handle = handles().next++;
    handles().open.emplace(handle, std::move(watch));
    *mixer = handle;
    return MMSYSERR_NOERROR;
}

unsigned mixerClose(HMIXER mixer)
{
    std::shared_ptr<SpeakerWatch> closing;
    {
        std::lock_guard guard(handles().lock);
        const auto found = handles().open.find(mixer);
        if (found == handles().open.end()) return MMSYSERR_INVALHANDLE;
        // Moved out so the watch and its connection are torn down once the lock is released; a
        // copy still held by another call keeps it alive until that call ends.
        closing = std::move(found->second);
        handles().open.erase(found);
    }
    return MMSYSERR_NOERROR;  // the connection closes as `closing` goes
}

unsigned mixerGetLineInfoA(HMIXER mixer, MIXERLINE* line, unsigned flags)
{
    if (!line || line->cbStruct != sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
    if (flags != MIXER_GETLINEINFOF_COMPONENTTYPE || line->dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
        return MIXERR_INVALLINE;
    bool valid = false;
    const std::optional<SpeakerFacts> sink = speakersOf(mixer, valid);
    // A bad handle, or a failed connection for mixer 0, is reported before a missing sink.
    if (!valid) return MMSYSERR_INVALHANDLE;
    if (!sink) return MIXERR_INVALLINE;
    line->dwDestination = 0;
    line->dwSource = 0;
    line->dwLineID = SpeakerLineId;
    line->fdwLine = 1;  // active
    line->cChannels = sink->channels.channels;
    line->cConnections = 0;
    line->cControls = 1;
    copyName(line->szShortName, sizeof line->szShortName, "Speakers");
    copyName(line->szName, sizeof line->szName, sink->description.empty() ? "Speakers" : sink->description);
    copyName(line->Target.szPname, sizeof line->Target.szPname, "Sound server");
    return MMSYSERR_NOERROR;
}

unsigned mixerGetLineControlsA(HMIXER mixer, MIXERLINECONTROLS* controls, unsigned flags)
{
    if (!controls || controls->cbStruct != sizeof(MIXERLINECONTROLS) || !controls->pamxctrl ||
        controls->cbmxctrl != sizeof(MIXERCONTROL) || controls->cControls != 1)
        return MMSYSERR_INVALPARAM;
    // For mixer 0 a connection is made only to see that the server answers, then closed at once;
    // for an open handle only its presence is checked. Both come before the flags, so a bad handle
    // wins over a bad control type.
    if (mixer == 0 ? !connectForOneCall() : !watchFor(mixer)) return MMSYSERR_INVALHANDLE;
    if (flags != MIXER_GETLINECONTROLSF_ONEBYTYPE || controls->dwLineID != SpeakerLineId ||
        controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return MIXERR_INVALCONTROL;
    MIXERCONTROL control;
    control.cbStruct = sizeof(MIXERCONTROL);
    control.dwControlID = SpeakerVolumeControlId;
    control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    control.fdwControl = 1;  // one value for every channel
    control.cMultipleItems = 0;
    copyName(control.szShortName, sizeof control.szShortName, "Volume");
    copyName(control.szName, sizeof control.szName, "Master Volume");
    control.lMinimum = 0;
    control.lMaximum = VolumeMaximum;
    // The record is built whole and copied out, so its reserved fields reach the caller zeroed.
    std::memcpy(controls->pamxctrl, &control, sizeof control);
    return MMSYSERR_NOERROR;
}

unsigned mixerGetControlDetailsA(HMIXER mixer, MIXERCONTROLDETAILS* details, unsigned flags)
{
    if (!details || details->cbStruct != sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails != sizeof(std::uint32_t) || flags != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALPARAM;
    if (details->dwControlID != SpeakerVolumeControlId) return MIXERR_INVALCONTROL;
    bool valid = false;
    const std::optional<SpeakerFacts> sink = speakersOf(mixer, valid);
    if (!valid) return MMSYSERR_INVALHANDLE;
    // The handle is good but no volume is known: the server did not answer, or no default sink has
    // been heard of.
    if (!sink) return MMSYSERR_ERROR;
    const std::int32_t value = fromServerVolume(sink->volume);
    std::memcpy(details->paDetails, &value, sizeof value);
    return MMSYSERR_NOERROR;
}

unsigned mixerSetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS* details, unsigned flags)
{
    if (!details || details->cbStruct != sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails != sizeof(std::uint32_t) || flags != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALPARAM;
    if (details->dwControlID != SpeakerVolumeControlId) return MIXERR_INVALCONTROL;
    std::int32_t value = 0;
    // Copied rather than dereferenced, so paDetails need not be aligned for an int32.
    std::memcpy(&value, details->paDetails, sizeof value);
    // Values outside 0..65535 are rejected, not clamped.
    if (value < 0 || value > VolumeMaximum) return MMSYSERR_INVALPARAM;

    if (mixer != 0) {
        const std::shared_ptr<SpeakerWatch> watch = watchFor(mixer);
        if (!watch) return MMSYSERR_INVALHANDLE;
        return watch->setVolume(toServerVolume(value)) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }
    const std::shared_ptr<PulseConnection> server = connectForOneCall();
    // A failure to connect reads as a bad handle, as in the other calls on mixer 0.
    if (!server) return MMSYSERR_INVALHANDLE;
    // The sink is asked for first because the write needs its channel map; both requests share the
    // one connection made for this call.
    const std::optional<SpeakerFacts> sink = askForTheDefaultSink(*server);
    if (!sink) return MMSYSERR_ERROR;
    return setDefaultSinkVolume(*server, sink->channels, toServerVolume(value)) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

}  // namespace platform
