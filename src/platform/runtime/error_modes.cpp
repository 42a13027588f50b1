// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/error_modes.h"

namespace platform {

namespace {
// The number that currentErrorNumber returns; it is 0 whenever no handler is running.
int g_currentError = 0;

// Sets the number for one handler and puts back the one before, so after a nested handler the
// outer one sees its own error again.
class CurrentErrorScope {
public:
    explicit CurrentErrorScope(int number) : saved_(g_currentError) { g_currentError = number; }
    ~CurrentErrorScope() { g_currentError = saved_; }
    CurrentErrorScope(const CurrentErrorScope&) = delete;
    CurrentErrorScope& operator=(const CurrentErrorScope&) = delete;

private:
    int saved_;
};
}  // namespace

int currentErrorNumber() { return g_currentError; }

NumberedError asNumberedError(std::exception_ptr error)
{
    try {
        // Rethrown only to sort it: numbered errors pass unchanged, and other exceptions keep
        // their message.
        std::rethrow_exception(error);
    } catch (const NumberedError& e) {
        return e;
    } catch (const std::exception& e) {
        return NumberedError(err::InternalError, e.what());
    } catch (...) {
        return NumberedError(err::InternalError);
    }
}

void OnErrorGoTo(const std::function<void()>& steps, const std::function<void()>& handler)
{
    int number = 0;
    try {
        steps();
        return;
    } catch (const ApplicationEnded&) {
        throw;
    } catch (...) {
        number = asNumberedError(std::current_exception()).number();
    }
    // The handler runs outside the try, so an error it raises goes to the caller.
    CurrentErrorScope scope(number);
    handler();
}

}  // namespace platform
