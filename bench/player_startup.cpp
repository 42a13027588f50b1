// SPDX-License-Identifier: GPL-3.0-or-later
// The player started by the same start function as the program's main, with the start-up
// probe watching its window.

#include "startup_probe.h"

#include "desktop/desktop_start.h"

#include <memory>

int main(int argc, char** argv)
{
    std::unique_ptr<bench::StartupProbe> probe;
    return startDesktopPlayer(argc, argv,
                              [&](QWidget& window) { probe = std::make_unique<bench::StartupProbe>(window); });
}
