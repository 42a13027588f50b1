// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/drop_target.h"

#include "desktop/outside_open.h"
#include "window/cdplayer.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace desktop {

DropTarget::DropTarget(cdplayer& window) : QObject(&window), window_(&window)
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool DropTarget::takes(const QMimeData* data) const
{
    return window_ && panelIdle(*window_) && data && data->hasUrls() && data->urls().size() == 1;
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the window's own QWidget part still sends events (a child removed) while it
    // is destroyed, when it is no longer a cdplayer to compare with.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    if (watched != window_) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!takes(drop->mimeData())) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // Open once the drag is over: the open may show a message box.
        const QUrl url = drop->mimeData()->urls().front();
        QTimer::singleShot(0, window_, [window = window_, url] {
            if (window) openFromOutside(*window, openRequestFor(url));
        });
    }
    return true;
}

}  // namespace desktop
