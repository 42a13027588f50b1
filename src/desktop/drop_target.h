// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files dropped on the window: one WAV, MIDI file or disc (a file or a URI) opens as from
// the command line while the panel is idle. While a device is active a drop is refused,
// and the cursor says so.

#include <QObject>
#include <QPointer>

class cdplayer;
class QMimeData;

namespace desktop {

class DropTarget : public QObject {
    Q_OBJECT
public:
    // Lets `window` take drops; the target lives as the window's child.
    explicit DropTarget(cdplayer& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takes(const QMimeData* data) const;
    QPointer<cdplayer> window_;
};

}  // namespace desktop
