// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window as a remote control sees it: what is playing, where, which buttons can be
// pressed, and the presses themselves. Every action presses the window's own buttons (or
// runs the steps that "+" and "-" run), so its handlers run exactly as for a click.

#include <QPointer>
#include <QString>
#include <QVariantMap>

class cdplayer;

namespace desktop {

class PlayerRemote {
public:
    explicit PlayerRemote(cdplayer& window);

    // "Playing", "Paused" or "Stopped", from the media control's mode.
    QString playbackStatus() const;
    // Play or Pause can be pressed, now or once the track plays.
    bool canPlay() const;
    bool canPause() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canSeek() const;

    // The track playing, as MPRIS metadata (mpris:trackid, mpris:length, xesam:*); empty when nothing is open.
    QVariantMap metadata() const;
    // The object path that names the track playing.
    QString trackId() const;
    // Microseconds into the track (a file: from its start), as the Time Run read-out counts.
    qint64 positionUs() const;

    // The speaker volume, 0.0 to 1.0 for 0 to 65535.
    double volume() const;
    // Writes it as "+" and "-" do, kept within 0.0 to 1.0.
    void setVolume(double volume);

    // Each presses its button; a disabled button does nothing.
    void play();
    void pause();
    void playPause();  // Pause while playing, else Play
    void stop();
    void next();
    void previous();
    // Moves by an offset, or to a position in the track named, as Back and Step move;
    // returns whether the position jumped.
    bool seek(qint64 offsetUs);
    bool setPosition(const QString& trackId, qint64 positionUs);
    // Opens as the command line does.
    void openUri(const QString& uri);
    void raise();
    // File > Exit.
    void quit();

private:
    bool press(int button);
    QPointer<cdplayer> window_;
};

}  // namespace desktop
