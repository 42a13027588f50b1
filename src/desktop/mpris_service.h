// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player on the session bus as an MPRIS 2 media player, for the desktop's media keys,
// its media widget and playerctl: org.mpris.MediaPlayer2.MavoCdPlayer (a second running
// player takes ….instance<pid>). With no session bus it stays silent and the window runs
// as before. Nothing here waits for the bus on the window's thread: the connection is made
// on a thread of its own and every call to the bus is sent without waiting for its answer.

#include "desktop/player_remote.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

class QThread;

namespace desktop {

class MprisPlayerAdaptor;

class MprisService : public QObject {
    Q_OBJECT
public:
    // Serves `window` once the session bus answers; lives as the window's child.
    explicit MprisService(cdplayer& window);
    ~MprisService() override;

    PlayerRemote& remote() { return remote_; }
    // Runs an action from the window's event loop, then tells the bus what changed.
    void later(std::function<void()> action);
    // Tells the bus the position jumped.
    void seeked();

    static const QString BusName;
    static const QString ObjectPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connected(const QDBusConnection& bus);
    void requestName(const QString& name, bool fallBack);
    void watchWindow(cdplayer& window);
    void scheduleRefresh();
    void refresh();
    QVariantMap playerProperties() const;

    PlayerRemote remote_;
    MprisPlayerAdaptor* player_ = nullptr;
    std::unique_ptr<QDBusConnection> bus_;
    QThread* connector_ = nullptr;
    QTimer refreshTimer_;
    QVariantMap sent_;  // the player's properties as last announced
};

}  // namespace desktop
