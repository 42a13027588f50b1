// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ending the program from inside a handler.

namespace platform {

// Ends the application at once: no window's close handler runs, and the
// rest of the running handler is abandoned.
[[noreturn]] void EndApplication();

}  // namespace platform
