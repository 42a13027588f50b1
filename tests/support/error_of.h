// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number of the error an action raises, or 0 when it raises none.

#include "platform/runtime/numbered_error.h"

#include <functional>

namespace testsupport {

inline int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::NumberedError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace testsupport
