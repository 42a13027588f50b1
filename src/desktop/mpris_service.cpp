// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/mpris_service.h"

#include "desktop/mpris_adaptors.h"
#include "window/cdplayer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QPushButton>
#include <QThread>

namespace desktop {

// The name requested first; if another process owns it, requestName falls back to this name plus
// ".instance" and this process's pid.
const QString MprisService::BusName = QStringLiteral("org.mpris.MediaPlayer2.MavoCdPlayer");
// Both adaptors are exported at this one path.
const QString MprisService::ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

using Button = platform::MediaControl::Button;

constexpr uint DoNotQueue = 4;    // RequestName's DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr uint PrimaryOwner = 1;  // its answers
// An answer of either PrimaryOwner or AlreadyOwner counts as holding the name; any other answer,
// or an error reply, leads to the fallback.
constexpr uint AlreadyOwner = 4;

// Equal for the bus: object paths by their text, maps key by key.
bool same(const QVariant& a, const QVariant& b)
{
    // Values of different types never compare equal, so a property that changes type is always
    // announced.
    if (a.metaType() != b.metaType()) return false;
    // Object paths (the trackid inside Metadata) are compared by their text.
    if (a.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return a.value<QDBusObjectPath>().path() == b.value<QDBusObjectPath>().path();
    if (a.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QMap keeps its keys sorted, so comparing key lists catches a key added or removed even
        // when the shared values match.
        if (x.keys() != y.keys()) return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!same(it.value(), y.value(it.key()))) return false;
        return true;
    }
    return a == b;
}

}  // namespace

// Both adaptors exist before any connection, so they are already children when registerObject
// exports them.
MprisService::MprisService(cdplayer& window) : QObject(&window), remote_(window)
{
    new MprisRootAdaptor(*this);
    player_ = new MprisPlayerAdaptor(*this);
    // A zero-interval single-shot timer gathers the many change notices of one event-loop pass
    // into a single refresh.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &MprisService::refresh);
    // The hooks go in now, but scheduleRefresh ignores them until connected sets bus_.
    watchWindow(window);

    // Connecting waits for the bus to answer: do it off the window's thread.
    auto bus = std::make_shared<QDBusConnection>(QString());
    connector_ = QThread::create([bus] { *bus = QDBusConnection::sessionBus(); });
    connector_->setParent(this);
    // finished is delivered in this object's thread, so connected runs on the window's thread;
    // with no session bus isConnected is false and the service stays silent.
    connect(connector_, &QThread::finished, this, [this, bus] {
        if (bus->isConnected()) connected(*bus);
    });
    connector_->start();
}

MprisService::~MprisService()
{
    // The connector thread is a child of this object and is destroyed with it, so waiting here
    // ensures the thread has ended first.
    if (connector_) connector_->wait();
}

void MprisService::connected(const QDBusConnection& bus)
{
    // A non-null bus_ is what lets refresh, seeked and scheduleRefresh do anything from now on.
    bus_ = std::make_unique<QDBusConnection>(bus);
    // If the path cannot be registered, no name is requested.
    if (!bus_->registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors)) return;
    // Baseline snapshot: the first refresh announces only the changes made after connecting.
    sent_ = playerProperties();
    requestName(BusName, true);
}

void MprisService::requestName(const QString& name, bool fallBack)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "RequestName");
    // With DoNotQueue, a taken name is refused at once instead of waiting in line for its owner to
    // leave.
    call << name << DoNotQueue;
    // asyncCall never blocks the window; the watcher is deleted once its reply has been handled.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, fallBack] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        // A second instance is refused the main name, so it asks for BusName + ".instance" + its
        // pid with fallBack false, and a second refusal ends the attempts.
        const bool owner = reply.isValid() && (reply.value() == PrimaryOwner || reply.value() == AlreadyOwner);
        // Another player has the name: take one of this process's own.
        if (!owner && fallBack)
            requestName(BusName + ".instance" + QString::number(QCoreApplication::applicationPid()), false);
    });
}

void MprisService::watchWindow(cdplayer& window)
{
    // The Button enum indexes the control's buttons from 0 to ButtonCount - 1.
    platform::MediaControl& control = *window.MMControl1;
    for (int i = 0; i < platform::MediaControl::ButtonCount; ++i) {
        QPushButton* button = control.button(static_cast<Button>(i));
        // Which buttons are enabled follows the mode: each change is a change of the Can… properties.
        button->installEventFilter(this);
        // Connected after the control's own press, so this runs once the move is made.
        const auto b = static_cast<Button>(i);
        // Only these four buttons count as jumps of the position and emit Seeked; the others reach
        // the bus through EnabledChange and StatusUpdate.
        if (b == Button::Prev || b == Button::Next || b == Button::Back || b == Button::Step)
            connect(button, &QPushButton::clicked, this, &MprisService::seeked);
    }
    // These notices only schedule a refresh; refresh then compares and sends only what changed.
    connect(&control, &platform::MediaControl::StatusUpdate, this, &MprisService::scheduleRefresh);
    connect(window.cboTrack, &QComboBox::currentIndexChanged, this, &MprisService::scheduleRefresh);
    for (QPushButton* b : {window.cmdVolInc, window.cmdVolDec, window.cmdDeviceCDPlayer, window.cmdStop})
        connect(b, &QPushButton::clicked, this, &MprisService::scheduleRefresh);
}

bool MprisService::eventFilter(QObject* watched, QEvent* event)
{
    // The event is never consumed, so the button still handles its own enable change.
    if (event->type() == QEvent::EnabledChange) scheduleRefresh();
    return QObject::eventFilter(watched, event);
}

void MprisService::later(std::function<void()> action)
{
    // With this as context, the action runs on the next pass of the window's event loop and is
    // dropped if the service is destroyed first; refresh follows straight away, so the action's
    // effect is announced at once.
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        action();
        refresh();
    });
}

void MprisService::seeked()
{
    if (!bus_) return;
    // Refreshed first, so clients that re-read after Seeked already have the new track's Metadata.
    refresh();
    emit player_->Seeked(remote_.positionUs());
}

void MprisService::scheduleRefresh()
{
    // While the timer is active a refresh is already due, so it is not restarted; before the bus
    // connects nothing is scheduled.
    if (bus_ && !refreshTimer_.isActive()) refreshTimer_.start();
}

QVariantMap MprisService::playerProperties() const
{
    // Position is left out: clients read it directly and learn of jumps through Seeked.
    return {
        {"PlaybackStatus", remote_.playbackStatus()},
        {"Metadata", remote_.metadata()},
        {"Volume", remote_.volume()},
        {"CanPlay", remote_.canPlay()},
        {"CanPause", remote_.canPause()},
        {"CanGoNext", remote_.canGoNext()},
        {"CanGoPrevious", remote_.canGoPrevious()},
        {"CanSeek", remote_.canSeek()},
    };
}

void MprisService::refresh()
{
    if (!bus_) return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!same(it.value(), sent_.value(it.key()))) changed.insert(it.key(), it.value());
    if (changed.isEmpty()) return;
    // The whole snapshot is stored, not just the changed keys.
    sent_ = now;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // The arguments are the interface name, the changed values and an empty list of invalidated
    // properties.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    // send does not wait for any reply.
    bus_->send(signal);
}

}  // namespace desktop
