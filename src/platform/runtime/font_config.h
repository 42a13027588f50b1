// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's font configuration, read on a thread of its own while the toolkit starts.
//
// fontconfig parses its configuration files the first time a program asks it for a font: several
// milliseconds, which the window's first caption would otherwise wait for. Made before the
// application object, a FontConfigLoad reads them while the toolkit connects to the display.
// Its thread is joined when it goes, if wait() has not been called.

#include <thread>

namespace platform {

class FontConfigLoad {
public:
    FontConfigLoad();

    // Returns once the configuration is read; call it before the first font is used, so that
    // the toolkit does not start reading it a second time.
    void wait();

private:
    std::jthread reader_;
};

}  // namespace platform
