// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/fluidsynth_library.h"

#include "platform/runtime/library_symbols.h"
#include "platform/runtime/numbered_error.h"

#include <optional>

namespace platform {

namespace {

// Each resolve call is tried in turn, and the && chain stops at the first one that reports false,
// so one missing function makes the whole table fail and the fields after it are left unresolved.
bool resolveAll(void* library, FluidSynthLibrary& f)
{
    // The strings are the library's exported names; each field of FluidSynthLibrary takes the
    // function of the same name less its "fluid_" prefix, which makes any pairing mistake easy to
    // spot.
    return resolve(library, "fluid_set_log_function", f.set_log_function) &&
           resolve(library, "new_fluid_settings", f.new_settings) &&
           resolve(library, "delete_fluid_settings", f.delete_settings) &&
           resolve(library, "fluid_settings_setnum", f.settings_setnum) &&
           resolve(library, "fluid_settings_setint", f.settings_setint) &&
           resolve(library, "new_fluid_synth", f.new_synth) &&
           resolve(library, "delete_fluid_synth", f.delete_synth) &&
           resolve(library, "fluid_synth_sfload", f.sfload) &&
           resolve(library, "fluid_synth_get_sfont_by_id", f.get_sfont_by_id) &&
           resolve(library, "fluid_synth_add_sfont", f.add_sfont) &&
           resolve(library, "fluid_synth_remove_sfont", f.remove_sfont) &&
           resolve(library, "fluid_synth_set_bank_offset", f.set_bank_offset) &&
           resolve(library, "fluid_synth_write_float", f.write_float) &&
           resolve(library, "fluid_synth_system_reset", f.system_reset) &&
           resolve(library, "fluid_synth_all_sounds_off", f.all_sounds_off) &&
           resolve(library, "fluid_synth_noteon", f.noteon) &&
           resolve(library, "fluid_synth_noteoff", f.noteoff) &&
           resolve(library, "fluid_synth_key_pressure", f.key_pressure) &&
           resolve(library, "fluid_synth_cc", f.cc) &&
           resolve(library, "fluid_synth_program_change", f.program_change) &&
           resolve(library, "fluid_synth_program_select", f.program_select) &&
           resolve(library, "fluid_synth_bank_select", f.bank_select) &&
           resolve(library, "fluid_synth_set_channel_type", f.set_channel_type) &&
           resolve(library, "fluid_synth_channel_pressure", f.channel_pressure) &&
           resolve(library, "fluid_synth_pitch_bend", f.pitch_bend) &&
           resolve(library, "fluid_synth_sysex", f.sysex);
}

}  // namespace

// The function-local static is built once, on the first call, and the language makes that first
// initialisation safe when several threads call at once. A failed open is kept as an empty
// optional, so the library is never opened a second time and later calls do not retry it.
const FluidSynthLibrary& fluidSynth()
{
    // Synthesizers may live until the program's static objects go: the library stays open.
    static const std::optional<FluidSynthLibrary> library =
        openFunctionTable<FluidSynthLibrary>(CDPLAYER_FLUIDSYNTH_SONAME, resolveAll);
    // Every call after a failed open throws DriverLoad again, so each caller sees the failure
    // rather than only the first.
    if (!library) throw NumberedError(err::DriverLoad);
    return *library;
}

}  // namespace platform
