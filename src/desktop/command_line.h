// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line: cdplayer [FILE | DEVICE | URI], with --help and --version.
// It is read before the toolkit starts, so that help, the version and usage errors need
// no display and open no window.

#include <QString>

#include <optional>

namespace desktop {

struct CommandLine {
    // Set when the program ends at once: 0 after --help or --version, 2 after a usage error.
    std::optional<int> exitCode;
    // What to open; empty when nothing was named.
    QString argument;
};

// Reads the program's arguments, passing over the toolkit's own (-platform NAME, -reverse, ...).
// Help and the version go to stdout, usage errors to stderr.
CommandLine readCommandLine(int argc, char** argv);

}  // namespace desktop
