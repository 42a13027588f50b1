#include "platform/sndfile_library.h"

#include "platform/library_symbols.h"
#include "platform/numbered_error.h"

#include <optional>

namespace platform {

namespace {

bool resolveAll(void* library, SndfileLibrary& s)
{
    return resolve(library, "sf_open", s.open) && resolve(library, "sf_close", s.close) &&
           resolve(library, "sf_seek", s.seek) && resolve(library, "sf_readf_float", s.readf_float) &&
           resolve(library, "sf_readf_short", s.readf_short);
}

}  // namespace

const SndfileLibrary& sndfile()
{
    // Open files may live until the program's static objects go: the library stays open,
    // apart from the program's own libraries, as the sound server's library is.
    static const std::optional<SndfileLibrary> library =
        openFunctionTable<SndfileLibrary>(CDPLAYER_SNDFILE_SONAME, resolveAll, LibraryScope::Own);
    if (!library) throw NumberedError(err::DriverLoad);
    return *library;
}

}  // namespace platform
