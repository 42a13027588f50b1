// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace desktop {

namespace {
// The exit code for a usage error, as the header promises.
constexpr int UsageError = 2;

// The toolkit's options, taken here so that they are not mistaken for the file to play;
// the toolkit reads them itself when it starts.
const char* const ToolkitOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "geometry",
                                               "qwindowicon",
                                               "qwindowtitle",
                                               "title",
                                               "display",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "session",
                                               "visual",
                                               "qmljsdebugger"};
const char* const ToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Converts to the local 8-bit encoding and flushes at once, so the text is out before the program
// ends.
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
}  // namespace

// Builds a parser with help, version and the toolkit's options hidden from help, and starts a core
// application only when something must be printed; the usual path returns without one.
CommandLine readCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // -platform is one option, as the toolkit spells it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription("Plays audio CDs, WAV files and MIDI files.");
    const QCommandLineOption help({"h", "help"}, "Displays help on commandline options.");
    const QCommandLineOption version({"v", "version"}, "Displays version information.");
    parser.addOption(help);
    parser.addOption(version);
    // An option with a value takes the next argument, so in "-platform xcb song.wav" only song.wav
    // is left positional.
    for (const char* name : ToolkitOptionsWithValue) {
        QCommandLineOption option(name, QString(), "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : ToolkitFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument("FILE",
                                 "A WAV or MIDI file, a .cue disc image, a CD drive (/dev/sr0), "
                                 "or a file:// or cdda:// URI to play.",
                                 "[FILE | DEVICE | URI]");

    // parse() reports errors instead of exiting, which lets the code below choose the message and
    // exit code.
    const bool parsed = parser.parse(arguments);
    const QStringList named = parser.positionalArguments();
    // "a.wav b.wav" gives two positional arguments and a usage error.
    const bool tooMany = parsed && named.size() > 1;
    const bool answer = parsed && (parser.isSet(help) || parser.isSet(version));
    // No exit code; named.value(0) is empty when no file was named.
    if (parsed && !tooMany && !answer) return {std::nullopt, named.value(0)};

    // The help text names the program as it was started; a bare core application gives it that.
    QCoreApplication app(argc, argv);
    if (!parsed || tooMany) {
        const QString why = parsed ? "Only one file, device or URI can be played at a time." : parser.errorText();
        print(stderr, why + "\n\n" + parser.helpText());
        return {UsageError, {}};
    }
    // When both are given, help wins over the version.
    if (parser.isSet(help))
        print(stdout, parser.helpText());
    else
        print(stdout, QStringLiteral("Mavo Cd Player " CDPLAYER_VERSION "\n"));
    return {0, {}};
}

}  // namespace desktop
