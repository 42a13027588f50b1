/*
 * Loads libcdio and cdio-paranoia on the first call and hands out one table of their functions for
 * the rest of the run. resolveAll fills each field of the table by its library name, and libcdio
 * opens the libraries once, inside a function-local static. It raises DriverLoad when the library
 * or any one of the functions is missing.
 */
#include "platform/cdio_library.h"

#include "platform/library_symbols.h"
#include "platform/numbered_error.h"

#include <optional>

namespace platform {

namespace {

// The && chain stops at the first name the library lacks and returns false, leaving the later
// fields null; openFunctionTable then closes the library and yields nothing.
bool resolveAll(void* library, CdioLibrary& c)
{
    return resolve(library, "cdio_log_set_handler", c.log_set_handler) &&
           resolve(library, "cdio_open", c.open) && resolve(library, "cdio_destroy", c.destroy) &&
           resolve(library, "cdio_get_arg", c.get_arg) &&
           resolve(library, "cdio_get_default_device", c.get_default_device) &&
           resolve(library, "cdio_free", c.free) &&
           resolve(library, "cdio_get_first_track_num", c.get_first_track_num) &&
           resolve(library, "cdio_get_num_tracks", c.get_num_tracks) &&
           resolve(library, "cdio_get_track_lsn", c.get_track_lsn) &&
           resolve(library, "cdio_get_track_last_lsn", c.get_track_last_lsn) &&
           resolve(library, "cdio_get_track_format", c.get_track_format) &&
           resolve(library, "cdio_get_media_changed", c.get_media_changed) &&
           resolve(library, "cdio_read_audio_sectors", c.read_audio_sectors) &&
           resolve(library, "cdio_eject_media_drive", c.eject_media_drive) &&
           resolve(library, "cdio_cddap_identify_cdio", c.cddap_identify_cdio) &&
           resolve(library, "cdio_cddap_open", c.cddap_open) &&
           resolve(library, "cdio_cddap_close_no_free_cdio", c.cddap_close_no_free_cdio) &&
           resolve(library, "cdio_paranoia_init", c.paranoia_init) &&
           resolve(library, "cdio_paranoia_modeset", c.paranoia_modeset) &&
           resolve(library, "cdio_paranoia_seek", c.paranoia_seek) &&
           resolve(library, "cdio_paranoia_read_limited", c.paranoia_read_limited) &&
           resolve(library, "cdio_paranoia_free", c.paranoia_free);
}

}  // namespace

const CdioLibrary& libcdio()
{
    // cdio-paranoia needs libcdio and its CD-DA reader, so opening it opens all three, and its
    // handle finds the functions of each. Discs may stay open until the program's static
    // objects go: the libraries stay open.
    static const std::optional<CdioLibrary> library =
        openFunctionTable<CdioLibrary>(CDPLAYER_CDIO_PARANOIA_SONAME, resolveAll);
    // The static is initialised only once, so a failed load is never retried: every later call
    // throws DriverLoad again without trying to reopen anything.
    if (!library) throw NumberedError(err::DriverLoad);
    return *library;
}

}  // namespace platform
