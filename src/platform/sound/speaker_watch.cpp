// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/speaker_watch.h"

#include "platform/runtime/numbered_error.h"

namespace platform {

namespace {
const char* const DefaultSink = "@DEFAULT_SINK@";
}

SpeakerWatch::SpeakerWatch(std::chrono::milliseconds timeout) : server_("cdplayer mixer", timeout)
{
    auto lock = server_.lock();
    pa_context_set_subscribe_callback(server_.context(), &SpeakerWatch::onEvent, this);
    const auto interests = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation* op = pa_context_subscribe(server_.context(), interests, nullptr, nullptr)) pa_operation_unref(op);
    askForTheDefaultSink();
    if (!server_.waitUntil([this] { return answered_ || !server_.connected(); }, timeout) || !server_.connected()) {
        pa_context_set_subscribe_callback(server_.context(), nullptr, nullptr);
        throw NumberedError(err::DriverLoad);
    }
}

SpeakerWatch::~SpeakerWatch()
{
    auto lock = server_.lock();
    pa_context_set_subscribe_callback(server_.context(), nullptr, nullptr);
}

std::optional<SpeakerFacts> SpeakerWatch::speakers() const
{
    auto lock = server_.lock();
    if (!server_.connected()) return std::nullopt;
    return speakers_;
}

bool SpeakerWatch::setVolume(pa_volume_t volume)
{
    auto lock = server_.lock();
    if (!server_.connected() || !speakers_) return false;
    pa_cvolume levels;
    pa_cvolume_set(&levels, speakers_->channels.channels, volume);
    // By name rather than by what we last heard, so that it reaches the sink that is the default
    // when the server takes it.
    pa_operation* op =
        pa_context_set_sink_volume_by_name(server_.context(), DefaultSink, &levels, &SpeakerWatch::onVolumeSet, this);
    if (!op) return false;
    pa_operation_unref(op);
    ++changesInFlight_;
    speakers_->volume = volume;
    return true;
}

void SpeakerWatch::askForTheDefaultSink()
{
    if (pa_operation* op =
            pa_context_get_sink_info_by_name(server_.context(), DefaultSink, &SpeakerWatch::onSinkInfo, this))
        pa_operation_unref(op);
}

void SpeakerWatch::onEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self)
{
    // A sink came, went or changed, or the server changed its default: describe the default afresh.
    static_cast<SpeakerWatch*>(self)->askForTheDefaultSink();
}

void SpeakerWatch::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
{
    auto* watch = static_cast<SpeakerWatch*>(self);
    if (eol == 0 && info) {
        if (watch->changesInFlight_ == 0)
            watch->speakers_ = SpeakerFacts{info->description ? info->description : "", info->channel_map,
                                            pa_cvolume_max(&info->volume)};
        return;
    }
    if (eol < 0) watch->speakers_.reset();  // no default sink
    watch->answered_ = true;
    watch->server_.signal();
}

void SpeakerWatch::onVolumeSet(pa_context*, int, void* self)
{
    auto* watch = static_cast<SpeakerWatch*>(self);
    // Once every change is answered, what the server now says is the truth, also of a change it refused.
    if (--watch->changesInFlight_ == 0) watch->askForTheDefaultSink();
}

}  // namespace platform
