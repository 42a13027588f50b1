// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace desktop {

namespace {
constexpr int UsageError = 2;

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
}  // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Plays audio CDs, WAV files and MIDI files.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("FILE | DEVICE | URI",
                                 "A WAV or MIDI file, a .cue disc image, a CD drive (/dev/sr0), "
                                 "or a file:// or cdda:// URI to play.",
                                 "[FILE | DEVICE | URI]");
    if (!parser.parse(arguments)) {
        print(stderr, parser.errorText() + "\n\n" + parser.helpText());
        return {UsageError, {}};
    }
    if (parser.isSet(help) || parser.isSet("help-all")) {
        print(stdout, parser.helpText());
        return {0, {}};
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n");
        return {0, {}};
    }
    const QStringList named = parser.positionalArguments();
    if (named.size() > 1) {
        print(stderr, "Only one file, device or URI can be played at a time.\n\n" + parser.helpText());
        return {UsageError, {}};
    }
    return {std::nullopt, named.value(0)};
}

}  // namespace desktop
