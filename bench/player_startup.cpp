// The player started exactly as src/main.cpp starts it, with the start-up probe watching its window.

#include "startup_probe.h"

#include "platform/midi_synth.h"
#include "window/cdplayer.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Mavo Cd Player");
    QApplication::setDesktopFileName("org.example.MavoCdPlayer");
    platform::preloadMidiSynth();
    cdplayer window;
    bench::StartupProbe probe(window);
    window.show();
    return QApplication::exec();
}
