// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two MPRIS 2 interfaces on /org/mpris/MediaPlayer2, as Qt D-Bus adaptors of the
// service object. Reads answer from the window at once; actions are queued to the
// window's event loop, so that a call is answered before a message box or a disc's
// load runs.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace desktop {

class MprisService;

// The root MPRIS interface; CanQuit, CanRaise and HasTrackList are constants answered inline.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService& service);

    // Quit and Raise are always offered; both are carried out through the service's later queue.
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // No TrackList interface is exported, so this must stay false.
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService& service_;
};

// The Player interface: getters read through the service's PlayerRemote at once, while setters and
// methods are queued to the window's event loop.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService& service);

    QString playbackStatus() const;
    // Rate, MinimumRate and MaximumRate all read this, so with all three at 1.0 clients see that
    // the speed cannot change.
    double rate() const { return 1.0; }
    // Any Rate a client writes is dropped.
    void setRate(double) {}  // one speed only
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // In microseconds, counted from the start of the current CD track, or of the file.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    // Always true: control is offered even when every button is disabled, and the individual Can…
    // properties report what is possible.
    bool canControl() const { return true; }

public slots:
    // Each slot is named after its D-Bus method and only queues the matching PlayerRemote call.
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    // Emitted by MprisService::seeked with the new position in microseconds; Position is never
    // among the properties sent in PropertiesChanged, so jumps reach clients only through this
    // signal.
    void Seeked(qlonglong position);

private:
    // The owning service; this adaptor is its Qt child and is destroyed with it.
    MprisService& service_;
};

}  // namespace desktop
