// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures of the media control's buttons, drawn in code.

#include "platform/media/media_control.h"

#include <QIcon>

namespace platform {

QIcon transportIcon(MediaControl::Button button);

}  // namespace platform
