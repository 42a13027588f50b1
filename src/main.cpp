// Starts the player: one window, shown until it is closed.

#include "platform/midi_synth.h"
#include "window/cdplayer.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Mavo Cd Player");
    QApplication::setDesktopFileName(CDPLAYER_APP_ID);
    platform::preloadMidiSynth();  // the soundfont loads in the background, ready for the first MIDI file
    cdplayer window;
    window.show();
    return QApplication::exec();
}
