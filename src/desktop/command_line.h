// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line: cdplayer [FILE | DEVICE | URI], with --help and --version.

#include <QString>
#include <QStringList>

#include <optional>

namespace desktop {

struct CommandLine {
    // Set when the program ends at once: 0 after --help or --version, 2 after a usage error.
    std::optional<int> exitCode;
    // What to open; empty when nothing was named.
    QString argument;
};

// Reads the arguments (the program's name first). Help and version go to stdout, usage errors to stderr.
CommandLine readCommandLine(const QStringList& arguments);

}  // namespace desktop
