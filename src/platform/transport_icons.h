#pragma once
// The pictures of the media control's buttons, drawn in code.

#include <QIcon>

namespace platform {

// Index in button order: Prev, Next, Play, Pause, Back, Step, Stop, Record, Eject.
QIcon transportIcon(int index);

}  // namespace platform
