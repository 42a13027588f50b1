/*
 * Loads the sound server's client library on first use and fills a table with the address of each
 * function the player calls, so the rest of the player reaches libpulse through pulse(). The table
 * is built once and kept for the whole run. When loading fails, each call to pulse() raises
 * DriverLoad.
 */
#include "platform/pulse_library.h"

#include "platform/library_symbols.h"
#include "platform/numbered_error.h"

#include <optional>

namespace platform {

namespace {

// Fills the fields in the order they are declared, one symbol per field, each named as its field
// with the "pa_" prefix. The && chain stops at the first name that resolve reports missing, so a
// library that lacks any one of these functions gives false. A field added to PulseLibrary needs
// its own line here.
bool resolveAll(void* library, PulseLibrary& p)
{
    return resolve(library, "pa_threaded_mainloop_free", p.threaded_mainloop_free) &&
           resolve(library, "pa_threaded_mainloop_get_api", p.threaded_mainloop_get_api) &&
           resolve(library, "pa_threaded_mainloop_lock", p.threaded_mainloop_lock) &&
           resolve(library, "pa_threaded_mainloop_new", p.threaded_mainloop_new) &&
           resolve(library, "pa_threaded_mainloop_signal", p.threaded_mainloop_signal) &&
           resolve(library, "pa_threaded_mainloop_start", p.threaded_mainloop_start) &&
           resolve(library, "pa_threaded_mainloop_stop", p.threaded_mainloop_stop) &&
           resolve(library, "pa_threaded_mainloop_unlock", p.threaded_mainloop_unlock) &&
           resolve(library, "pa_threaded_mainloop_wait", p.threaded_mainloop_wait) &&
           resolve(library, "pa_mainloop_free", p.mainloop_free) &&
           resolve(library, "pa_mainloop_get_api", p.mainloop_get_api) &&
           resolve(library, "pa_mainloop_iterate", p.mainloop_iterate) &&
           resolve(library, "pa_mainloop_new", p.mainloop_new) &&
           resolve(library, "pa_context_connect", p.context_connect) &&
           resolve(library, "pa_context_disconnect", p.context_disconnect) &&
           resolve(library, "pa_context_get_sink_info_by_name", p.context_get_sink_info_by_name) &&
           resolve(library, "pa_context_get_state", p.context_get_state) &&
           resolve(library, "pa_context_new", p.context_new) &&
           resolve(library, "pa_context_rttime_new", p.context_rttime_new) &&
           resolve(library, "pa_context_set_sink_input_volume", p.context_set_sink_input_volume) &&
           resolve(library, "pa_context_set_sink_volume_by_name", p.context_set_sink_volume_by_name) &&
           resolve(library, "pa_context_set_state_callback", p.context_set_state_callback) &&
           resolve(library, "pa_context_unref", p.context_unref) &&
           resolve(library, "pa_operation_cancel", p.operation_cancel) &&
           resolve(library, "pa_operation_get_state", p.operation_get_state) &&
           resolve(library, "pa_operation_set_state_callback", p.operation_set_state_callback) &&
           resolve(library, "pa_operation_unref", p.operation_unref) &&
           resolve(library, "pa_stream_begin_write", p.stream_begin_write) &&
           resolve(library, "pa_stream_cancel_write", p.stream_cancel_write) &&
           resolve(library, "pa_stream_connect_playback", p.stream_connect_playback) &&
           resolve(library, "pa_stream_cork", p.stream_cork) &&
           resolve(library, "pa_stream_disconnect", p.stream_disconnect) &&
           resolve(library, "pa_stream_drain", p.stream_drain) &&
           resolve(library, "pa_stream_get_index", p.stream_get_index) &&
           resolve(library, "pa_stream_get_state", p.stream_get_state) &&
           resolve(library, "pa_stream_get_timing_info", p.stream_get_timing_info) &&
           resolve(library, "pa_stream_new", p.stream_new) &&
           resolve(library, "pa_stream_set_latency_update_callback", p.stream_set_latency_update_callback) &&
           resolve(library, "pa_stream_set_state_callback", p.stream_set_state_callback) &&
           resolve(library, "pa_stream_set_write_callback", p.stream_set_write_callback) &&
           resolve(library, "pa_stream_unref", p.stream_unref) &&
           resolve(library, "pa_stream_update_timing_info", p.stream_update_timing_info) &&
           resolve(library, "pa_stream_writable_size", p.stream_writable_size) &&
           resolve(library, "pa_stream_write", p.stream_write) &&
           resolve(library, "pa_sample_spec_valid", p.sample_spec_valid) &&
           resolve(library, "pa_usec_to_bytes", p.usec_to_bytes) &&
           resolve(library, "pa_sw_volume_from_linear", p.sw_volume_from_linear) &&
           resolve(library, "pa_cvolume_set", p.cvolume_set) &&
           resolve(library, "pa_timeval_age", p.timeval_age) &&
           resolve(library, "pa_rtclock_now", p.rtclock_now);
}

}  // namespace

// Callers get a reference into this static, which is valid for the rest of the program.
const PulseLibrary& pulse()
{
    // Connections and streams may live until the program's static objects go: the library
    // stays open. It is opened apart from the program's own libraries (see openFunctionTable).
    static const std::optional<PulseLibrary> library =
        openFunctionTable<PulseLibrary>(CDPLAYER_PULSE_SONAME, resolveAll, LibraryScope::Own);
    // The function-local static is initialised only once, and that is safe across threads. An
    // empty result is kept too, so a missing library is not looked for again and each later call
    // raises DriverLoad at once.
    if (!library) throw NumberedError(err::DriverLoad);
    return *library;
}

}  // namespace platform
