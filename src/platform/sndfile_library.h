#pragma once
// libsndfile, opened the first time a WAV file is opened rather than when the
// player starts: it brings seven codec libraries of its own (FLAC, Vorbis, Opus,
// MP3 and more) that a player of CDs and MIDI files never needs.

#include <sndfile.h>

namespace platform {

// The functions the player calls, by their libsndfile names less the "sf_" prefix.
struct SndfileLibrary {
    decltype(&::sf_open) open;
    decltype(&::sf_close) close;
    decltype(&::sf_seek) seek;
    decltype(&::sf_readf_float) readf_float;
    decltype(&::sf_readf_short) readf_short;
};

// Opens the library on first use. Raises DriverLoad when it is missing or
// lacks one of the functions.
const SndfileLibrary& sndfile();

}  // namespace platform
