// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/player_remote.h"

#include "desktop/open_request.h"
#include "desktop/outside_open.h"
#include "platform/media/cd/cd_medium.h"
#include "platform/runtime/error_modes.h"
#include "window/cdplayer.h"

#include <QAction>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

using platform::MciMode;
using Button = platform::MediaControl::Button;

// Top of the window's CD volume scale; MPRIS 1.0 maps to it, e.g. 0.5 becomes lround(32767.5) =
// 32768.
constexpr double FullVolume = 65535.0;
// The MPRIS track id for no track, given whenever nothing is open.
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// Prefix of this player's track ids: "Track/<n>" for a CD track, "File" for an open file.
const QString TrackPathBase = QStringLiteral("/org/example/MavoCdPlayer/");

// Each Can… property takes its answer from whether the panel button is enabled.
bool enabled(const cdplayer& window, Button button) { return window.MMControl1->button(button)->isEnabled(); }

// Where the disc comes from, as a URL: an image is a file, a drive a cdda:// location.
QString cdUrl()
{
    const QString source = platform::cdSource();
    if (source.isEmpty()) return QStringLiteral("cdda://");
    if (QFileInfo(source).isFile()) return QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString();
    if (source.startsWith("/dev/")) return "cdda://" + source.mid(5);
    return "cdda://" + source;
}

}  // namespace

PlayerRemote::PlayerRemote(cdplayer& window) : window_(&window) {}

QString PlayerRemote::playbackStatus() const
{
    if (!window_) return QStringLiteral("Stopped");
    switch (window_->MMControl1->Mode()) {
    case MciMode::Playing: return QStringLiteral("Playing");
    case MciMode::Paused: return QStringLiteral("Paused");
    // Every other mode, including nothing open, is reported as Stopped.
    default: return QStringLiteral("Stopped");
    }
}

// MPRIS asks these of the track, not of the moment: while Play is greyed because the track
// plays, it can still be played, and a track that Play can start can be paused once it plays.
bool PlayerRemote::canPlay() const
{
    // For example, while a track plays Play is greyed but Pause is enabled, so canPlay stays true.
    return window_ && (enabled(*window_, Button::Play) || enabled(*window_, Button::Pause));
}
// Equal to canPlay, for the same reason.
bool PlayerRemote::canPause() const { return canPlay(); }
bool PlayerRemote::canGoNext() const { return window_ && enabled(*window_, Button::Next); }
bool PlayerRemote::canGoPrevious() const { return window_ && enabled(*window_, Button::Prev); }
bool PlayerRemote::canSeek() const
{
    // Both Back and Step must be enabled.
    return window_ && enabled(*window_, Button::Back) && enabled(*window_, Button::Step);
}

namespace {
// The CD track that holds the position, or 0 for a file or nothing open.
int cdTrack(const cdplayer& window)
{
    // Not a CD, or nothing open: 0, and callers then treat the medium as one file.
    if (!window.state.IsCD || !window.MMControl1->isOpen()) return 0;
    int track = 0;
    // A failure inside TrackAtMs is ignored and leaves 0.
    platform::Ignore([&] { track = window.MMControl1->TrackAtMs(window.MMControl1->PositionMs()); });
    return track;
}
}  // namespace

QString PlayerRemote::trackId() const
{
    if (!window_ || !window_->MMControl1->isOpen()) return NoTrack;
    const int track = cdTrack(*window_);
    // For example, track 3 gives TrackPathBase + "Track/3"; setPosition refuses any id other than
    // this one.
    return track > 0 ? TrackPathBase + "Track/" + QString::number(track) : TrackPathBase + "File";
}

QVariantMap PlayerRemote::metadata() const
{
    QVariantMap data;
    // While nothing is open the map is empty, which refresh sees as a change and announces.
    if (!window_ || !window_->MMControl1->isOpen()) return data;
    const platform::MediaControl& control = *window_->MMControl1;
    // An error raised while the map is filled is ignored, keeping the keys already set.
    platform::Ignore([&] {
        data["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(trackId()));
        const int track = cdTrack(*window_);
        if (track > 0) {
            const platform::MediaText disc = control.Text(0);
            const platform::MediaText text = control.Text(track);
            // MPRIS wants microseconds: a 240000 ms track is sent as 240000000.
            data["mpris:length"] = qint64{control.TrackLengthMs(track) * 1000};
            data["xesam:title"] = text.title.isEmpty() ? "Track " + QString::number(track) : text.title;
            data["xesam:trackNumber"] = track;
            if (!disc.title.isEmpty()) data["xesam:album"] = disc.title;
            // The track's performer is used first, then the disc's.
            const QString artist = text.performer.isEmpty() ? disc.performer : text.performer;
            if (!artist.isEmpty()) data["xesam:artist"] = QStringList{artist};
            if (!disc.performer.isEmpty()) data["xesam:albumArtist"] = QStringList{disc.performer};
            data["xesam:url"] = cdUrl();
        } else {
            const QFileInfo file(control.FileName());
            data["mpris:length"] = qint64{control.LengthMs() * 1000};
            // The title is the file name without its last suffix.
            data["xesam:title"] = file.completeBaseName();
            data["xesam:url"] = QUrl::fromLocalFile(file.absoluteFilePath()).toString();
        }
    });
    return data;
}

qint64 PlayerRemote::positionUs() const
{
    if (!window_ || !window_->MMControl1->isOpen()) return 0;
    const platform::MediaControl& control = *window_->MMControl1;
    qint64 ms = 0;
    platform::Ignore([&] {
        const int track = cdTrack(*window_);
        // On a CD the position counts from the track's start: PositionMs 300000 with TrackStartMs
        // 180000 gives 120000 ms, returned as 120000000 µs.
        ms = control.PositionMs() - (track > 0 ? control.TrackStartMs(track) : 0);
    });
    // A negative difference is held at 0.
    return std::max<qint64>(ms, 0) * 1000;
}

double PlayerRemote::volume() const
{
    // For example, CdVolume 32768 gives about 0.5; values outside the scale are clamped to 0..1.
    return window_ ? std::clamp(window_->state.CdVolume / FullVolume, 0.0, 1.0) : 0.0;
}

void PlayerRemote::setVolume(double volume)
{
    // NaN would pass clamp unchanged, so it is rejected first.
    if (!window_ || std::isnan(volume)) return;
    cdplayer& w = *window_;
    std::int32_t v = static_cast<std::int32_t>(std::lround(std::clamp(volume, 0.0, 1.0) * FullVolume));
    // The mixer's own range is applied only when it reports a positive maximum.
    if (w.state.VolumeControl.lMaximum > 0)
        v = std::clamp<std::int32_t>(v, static_cast<std::int32_t>(w.state.VolumeControl.lMinimum),
                                     static_cast<std::int32_t>(w.state.VolumeControl.lMaximum));
    // The steps of CD_VolumeUp and CD_VolumeDown, to this value.
    platform::Ignore([&] { w.MIXER_SetVolume(w.state.hMixer, w.state.VolumeControl, v); });
    // Each step is wrapped on its own, so a failing mixer call still lets the value be recorded
    // and shown.
    platform::Ignore([&] { w.state.CdVolume = v; });
    platform::Ignore([&] { w.CD_ShowVolume(); });
}

bool PlayerRemote::press(int button)
{
    if (!window_) return false;
    QPushButton* b = window_->MMControl1->button(static_cast<Button>(button));
    // A disabled button is not pressed, just as a user could not press it.
    if (!b->isEnabled()) return false;
    b->click();
    return true;
}

void PlayerRemote::play() { press(static_cast<int>(Button::Play)); }
void PlayerRemote::pause() { press(static_cast<int>(Button::Pause)); }
void PlayerRemote::playPause()
{
    // While Pause is enabled this pauses; otherwise it tries Play, which does nothing if Play is
    // disabled too.
    if (window_ && enabled(*window_, Button::Pause))
        pause();
    else
        play();
}
void PlayerRemote::stop() { press(static_cast<int>(Button::Stop)); }
void PlayerRemote::next() { press(static_cast<int>(Button::Next)); }
void PlayerRemote::previous() { press(static_cast<int>(Button::Prev)); }

namespace {

// Where the track the read-out counts in starts, and how long it is; a file is one track.
struct TrackSpan {
    qint64 startMs = 0;
    qint64 lengthMs = 0;
};

TrackSpan trackSpan(cdplayer& window)
{
    platform::MediaControl& control = *window.MMControl1;
    const int track = cdTrack(window);
    // A CD track gives its own start and length; otherwise the whole medium, starting at 0.
    if (track > 0) return {control.TrackStartMs(track), control.TrackLengthMs(track)};
    return {0, control.LengthMs()};
}

}  // namespace

bool PlayerRemote::seek(qint64 offsetUs)
{
    if (!canSeek()) return false;
    bool moved = false;
    platform::Ignore([&] {
        const TrackSpan span = trackSpan(*window_);
        // The target is in ms from the track's start; going before it clamps to 0, e.g. position 5
        // s with offset -10 s gives 0.
        const qint64 target = std::max<qint64>(positionUs() + offsetUs, 0) / 1000;
        // At or past the end this becomes Next and moved stays false, so no Seeked; on the last
        // track, with Next disabled, nothing happens.
        if (target >= span.lengthMs) {
            next();  // beyond the track's end: as the next track
            return;
        }
        // moveTo takes an absolute position, so the track's start is added back.
        window_->MMControl1->moveTo(span.startMs + target);
        moved = true;
    });
    return moved;
}

bool PlayerRemote::setPosition(const QString& id, qint64 positionUs)
{
    // A stale id, such as one read before the track changed, or a negative position is refused.
    if (!canSeek() || id != trackId() || positionUs < 0) return false;
    bool moved = false;
    platform::Ignore([&] {
        const TrackSpan span = trackSpan(*window_);
        // Unlike seek, a position exactly at the track's end is accepted; beyond the end nothing
        // moves.
        if (positionUs / 1000 > span.lengthMs) return;
        window_->MMControl1->moveTo(span.startMs + positionUs / 1000);
        moved = true;
    });
    return moved;
}

void PlayerRemote::openUri(const QString& uri)
{
    // Only file and cdda URIs open anything; another scheme shows the invalid-filename message,
    // and nothing happens while a device is active.
    if (window_) openFromOutside(*window_, openRequestFor(QUrl(uri)));
}

void PlayerRemote::raise()
{
    if (!window_) return;
    // show brings up a hidden window before it is raised and asked to take focus.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PlayerRemote::quit()
{
    // Quit runs the same handler as the window's own exit action.
    if (window_) window_->exit->trigger();
}

}  // namespace desktop
