// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FluidSynth, opened the first time a synthesizer is made rather than when the
// player starts: it brings some forty libraries of its own (SDL, JACK, GLib,
// readline and more) that a player of CDs and WAV files never needs, and
// loading them all would slow every start.

#include <fluidsynth.h>

namespace platform {

// The functions the player calls, by their FluidSynth names less the prefix.
struct FluidSynthLibrary {
    decltype(&::fluid_set_log_function) set_log_function;
    decltype(&::new_fluid_settings) new_settings;
    decltype(&::delete_fluid_settings) delete_settings;
    decltype(&::fluid_settings_setnum) settings_setnum;
    decltype(&::fluid_settings_setint) settings_setint;
    decltype(&::new_fluid_synth) new_synth;
    decltype(&::delete_fluid_synth) delete_synth;
    decltype(&::fluid_synth_sfload) sfload;
    decltype(&::fluid_synth_get_sfont_by_id) get_sfont_by_id;
    decltype(&::fluid_synth_add_sfont) add_sfont;
    decltype(&::fluid_synth_remove_sfont) remove_sfont;
    decltype(&::fluid_synth_set_bank_offset) set_bank_offset;
    decltype(&::fluid_synth_write_float) write_float;
    decltype(&::fluid_synth_system_reset) system_reset;
    decltype(&::fluid_synth_all_sounds_off) all_sounds_off;
    decltype(&::fluid_synth_noteon) noteon;
    decltype(&::fluid_synth_noteoff) noteoff;
    decltype(&::fluid_synth_key_pressure) key_pressure;
    decltype(&::fluid_synth_cc) cc;
    decltype(&::fluid_synth_program_change) program_change;
    decltype(&::fluid_synth_program_select) program_select;
    decltype(&::fluid_synth_bank_select) bank_select;
    decltype(&::fluid_synth_set_channel_type) set_channel_type;
    decltype(&::fluid_synth_channel_pressure) channel_pressure;
    decltype(&::fluid_synth_pitch_bend) pitch_bend;
    decltype(&::fluid_synth_sysex) sysex;
};

// Opens the library on first use. Raises DriverLoad when it is missing or
// lacks one of the functions.
const FluidSynthLibrary& fluidSynth();

}  // namespace platform
