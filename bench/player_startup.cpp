// The player started exactly as src/main.cpp starts it, with the start-up probe watching its window.
// On stderr it also says how long each step of main took (ms), to show where start-up goes.

#include "startup_probe.h"

#include "platform/font_config.h"
#include "platform/midi_synth.h"
#include "platform/mixer.h"
#include "window/cdplayer.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    const long long atMain = bench::monotonicNs();
    platform::mixerConnectAhead();  // for Form_Load's volume write, while the toolkit starts
    platform::FontConfigLoad fontConfig;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Mavo Cd Player");
    QApplication::setDesktopFileName("org.example.MavoCdPlayer");
    const long long atApp = bench::monotonicNs();
    fontConfig.wait();
    const long long atFonts = bench::monotonicNs();
    cdplayer window;
    const long long atWindow = bench::monotonicNs();
    bench::StartupProbe probe(window);
    window.show();
    QTimer::singleShot(std::chrono::milliseconds(300), &platform::preloadMidiSynth);
    const long long atShown = bench::monotonicNs();
    std::fprintf(stderr, "main at %lld: QApplication %.1f, font configuration %.1f, window built %.1f, show %.1f\n",
                 atMain, (atApp - atMain) / 1e6, (atFonts - atApp) / 1e6, (atWindow - atFonts) / 1e6,
                 (atShown - atWindow) / 1e6);
    return QApplication::exec();
}
