#pragma once
// libpulse, the sound server's client library, opened the first time the player
// talks to the server rather than when it starts. It brings eleven libraries of
// its own (libsndfile and its codecs among them), and every library loaded at
// start lengthens the dynamic linker's search for every symbol of every other.

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

namespace platform {

// The functions the player calls, by their libpulse names less the "pa_" prefix.
struct PulseLibrary {
    decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free;
    decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
    decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock;
    decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new;
    decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal;
    decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start;
    decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop;
    decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
    decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait;
    decltype(&::pa_mainloop_free) mainloop_free;
    decltype(&::pa_mainloop_get_api) mainloop_get_api;
    decltype(&::pa_mainloop_iterate) mainloop_iterate;
    decltype(&::pa_mainloop_new) mainloop_new;
    decltype(&::pa_context_connect) context_connect;
    decltype(&::pa_context_disconnect) context_disconnect;
    decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name;
    decltype(&::pa_context_get_state) context_get_state;
    decltype(&::pa_context_new) context_new;
    decltype(&::pa_context_rttime_new) context_rttime_new;
    decltype(&::pa_context_set_sink_input_volume) context_set_sink_input_volume;
    decltype(&::pa_context_set_sink_volume_by_name) context_set_sink_volume_by_name;
    decltype(&::pa_context_set_state_callback) context_set_state_callback;
    decltype(&::pa_context_unref) context_unref;
    decltype(&::pa_operation_cancel) operation_cancel;
    decltype(&::pa_operation_get_state) operation_get_state;
    decltype(&::pa_operation_set_state_callback) operation_set_state_callback;
    decltype(&::pa_operation_unref) operation_unref;
    decltype(&::pa_stream_begin_write) stream_begin_write;
    decltype(&::pa_stream_cancel_write) stream_cancel_write;
    decltype(&::pa_stream_connect_playback) stream_connect_playback;
    decltype(&::pa_stream_cork) stream_cork;
    decltype(&::pa_stream_disconnect) stream_disconnect;
    decltype(&::pa_stream_drain) stream_drain;
    decltype(&::pa_stream_get_index) stream_get_index;
    decltype(&::pa_stream_get_state) stream_get_state;
    decltype(&::pa_stream_get_timing_info) stream_get_timing_info;
    decltype(&::pa_stream_new) stream_new;
    decltype(&::pa_stream_set_latency_update_callback) stream_set_latency_update_callback;
    decltype(&::pa_stream_set_state_callback) stream_set_state_callback;
    decltype(&::pa_stream_set_write_callback) stream_set_write_callback;
    decltype(&::pa_stream_unref) stream_unref;
    decltype(&::pa_stream_update_timing_info) stream_update_timing_info;
    decltype(&::pa_stream_writable_size) stream_writable_size;
    decltype(&::pa_stream_write) stream_write;
    decltype(&::pa_sample_spec_valid) sample_spec_valid;
    decltype(&::pa_usec_to_bytes) usec_to_bytes;
    decltype(&::pa_sw_volume_from_linear) sw_volume_from_linear;
    decltype(&::pa_cvolume_set) cvolume_set;
    decltype(&::pa_timeval_age) timeval_age;
    decltype(&::pa_rtclock_now) rtclock_now;
};

// Opens the library on first use. Raises DriverLoad when it is missing or
// lacks one of the functions.
const PulseLibrary& pulse();

}  // namespace platform
