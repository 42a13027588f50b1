// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/mpris_adaptors.h"

#include "desktop/mpris_service.h"

#include <QCoreApplication>

namespace desktop {

// The adaptor is made a Qt child of the service, so registerObject with ExportAdaptors publishes
// it together with the service object, and it is deleted along with the service.
MprisRootAdaptor::MprisRootAdaptor(MprisService& service) : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRootAdaptor::identity() const { return QCoreApplication::applicationName(); }
// CDPLAYER_APP_ID comes from the build as a macro; its text is served unchanged.
QString MprisRootAdaptor::desktopEntry() const { return QStringLiteral(CDPLAYER_APP_ID); }
// openRequestFor reads only these two schemes; a URI with any other scheme becomes a request for
// no device.
QStringList MprisRootAdaptor::supportedUriSchemes() const { return {"file", "cdda"}; }
// As the launcher's MimeType line lists them.
QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return {"audio/x-wav", "audio/midi", "application/x-cue", "x-content/audio-cdda"};
}

void MprisRootAdaptor::Raise()
{
    // Queued through later rather than run here, so the D-Bus call is answered before the window
    // acts; later then announces whatever properties the action changed.
    service_.later([this] { service_.remote().raise(); });
}

void MprisRootAdaptor::Quit()
{
    service_.later([this] { service_.remote().quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service) : QDBusAbstractAdaptor(&service), service_(service) {}

// Property reads are not queued: each one asks PlayerRemote directly and reports the window as it
// is at that moment.
QString MprisPlayerAdaptor::playbackStatus() const { return service_.remote().playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return service_.remote().metadata(); }
double MprisPlayerAdaptor::volume() const { return service_.remote().volume(); }
qlonglong MprisPlayerAdaptor::position() const { return service_.remote().positionUs(); }
bool MprisPlayerAdaptor::canGoNext() const { return service_.remote().canGoNext(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return service_.remote().canGoPrevious(); }
bool MprisPlayerAdaptor::canPlay() const { return service_.remote().canPlay(); }
bool MprisPlayerAdaptor::canPause() const { return service_.remote().canPause(); }
bool MprisPlayerAdaptor::canSeek() const { return service_.remote().canSeek(); }

void MprisPlayerAdaptor::setVolume(double volume)
{
    // The value is copied into the queued action; NaN rejection and clamping happen in
    // PlayerRemote::setVolume when the action runs.
    service_.later([this, volume] { service_.remote().setVolume(volume); });
}

void MprisPlayerAdaptor::Next()
{
    service_.later([this] { service_.remote().next(); });
}

void MprisPlayerAdaptor::Previous()
{
    service_.later([this] { service_.remote().previous(); });
}

void MprisPlayerAdaptor::Pause()
{
    service_.later([this] { service_.remote().pause(); });
}

void MprisPlayerAdaptor::PlayPause()
{
    service_.later([this] { service_.remote().playPause(); });
}

void MprisPlayerAdaptor::Stop()
{
    service_.later([this] { service_.remote().stop(); });
}

void MprisPlayerAdaptor::Play()
{
    service_.later([this] { service_.remote().play(); });
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    service_.later([this, offset] {
        // Seeked is sent only when seek reports a move; a seek past the track's end presses Next
        // instead and returns false, so no Seeked follows.
        if (service_.remote().seek(offset)) service_.seeked();
    });
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    const QString id = trackId.path();
    // The track id is compared when the queued action runs, not now, so a track change in between
    // makes setPosition refuse the call.
    service_.later([this, id, position] {
        if (service_.remote().setPosition(id, position)) service_.seeked();
    });
}

void MprisPlayerAdaptor::OpenUri(const QString& uri)
{
    service_.later([this, uri] { service_.remote().openUri(uri); });
}

}  // namespace desktop
