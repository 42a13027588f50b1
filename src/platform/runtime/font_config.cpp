// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace platform {

// A configuration that cannot be read is the toolkit's to report, when it asks for its fonts.
FontConfigLoad::FontConfigLoad()
{
    try {
        reader_ = std::jthread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the toolkit reads the configuration itself when it first needs a font.
    }
}

void FontConfigLoad::wait()
{
    if (reader_.joinable()) reader_.join();
}

}  // namespace platform
