#include "platform/font_config.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// A configuration that cannot be read is the toolkit's to report, when it asks for its fonts.
FontConfigLoad::FontConfigLoad() : reader_([] { FcInit(); }) {}

FontConfigLoad::~FontConfigLoad()
{
    wait();
}

void FontConfigLoad::wait()
{
    if (reader_.joinable()) reader_.join();
}

}  // namespace platform
