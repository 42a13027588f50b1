#pragma once
// libcdio and cdio-paranoia, opened the first time a disc is opened rather than
// when the player starts: every library loaded at start lengthens the dynamic
// linker's search for every symbol of every other, and a player of WAV and
// MIDI files never needs these.

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

namespace platform {

// The functions the player calls, by their libcdio names less the "cdio_" prefix.
struct CdioLibrary {
    decltype(&::cdio_log_set_handler) log_set_handler;
    decltype(&::cdio_open) open;
    decltype(&::cdio_destroy) destroy;
    decltype(&::cdio_get_arg) get_arg;
    decltype(&::cdio_get_default_device) get_default_device;
    decltype(&::cdio_free) free;
    decltype(&::cdio_get_first_track_num) get_first_track_num;
    decltype(&::cdio_get_num_tracks) get_num_tracks;
    decltype(&::cdio_get_track_lsn) get_track_lsn;
    decltype(&::cdio_get_track_last_lsn) get_track_last_lsn;
    decltype(&::cdio_get_track_format) get_track_format;
    decltype(&::cdio_get_media_changed) get_media_changed;
    decltype(&::cdio_read_audio_sectors) read_audio_sectors;
    decltype(&::cdio_eject_media_drive) eject_media_drive;
    decltype(&::cdio_cddap_identify_cdio) cddap_identify_cdio;
    decltype(&::cdio_cddap_open) cddap_open;
    decltype(&::cdio_cddap_close_no_free_cdio) cddap_close_no_free_cdio;
    decltype(&::cdio_paranoia_init) paranoia_init;
    decltype(&::cdio_paranoia_modeset) paranoia_modeset;
    decltype(&::cdio_paranoia_seek) paranoia_seek;
    decltype(&::cdio_paranoia_read_limited) paranoia_read_limited;
    decltype(&::cdio_paranoia_free) paranoia_free;
};

// Opens the libraries on first use. Raises DriverLoad when they are missing or
// lack one of the functions.
const CdioLibrary& libcdio();

}  // namespace platform
