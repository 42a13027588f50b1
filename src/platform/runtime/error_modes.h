// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three ways a handler deals with errors:
//  - no trapping: a plain call, the error goes to the caller;
//  - ignore and continue: each statement wrapped in `Ignore`, so a failing one is skipped;
//  - go to handler: `OnErrorGoTo`, whose handler can read the current error number.

#include "platform/runtime/numbered_error.h"

#include <exception>
#include <functional>

namespace platform {

// Thrown to end the application at once; never shown as an error.
struct ApplicationEnded {};

// The number of the error being handled; 0 outside a handler.
int currentErrorNumber();

// Turns whatever was thrown into a numbered error (unknown faults get number 51).
NumberedError asNumberedError(std::exception_ptr error);

// Runs one statement; an error in it is dropped and the caller goes on.
template <typename Statement>
void Ignore(Statement&& statement)
{
    try {
        statement();
    } catch (const ApplicationEnded&) {
        throw;
    } catch (...) {
    }
}

// The test of a conditional step in ignore-and-continue mode: when the test
// itself fails, the step it guards runs, so a failed test counts as true.
template <typename Test>
bool IgnoreTest(Test&& test)
{
    bool result = true;
    Ignore([&] { result = test(); });
    return result;
}

// Runs the guarded steps; the first error abandons them and runs the handler,
// during which currentErrorNumber() gives that error's number.
void OnErrorGoTo(const std::function<void()>& steps, const std::function<void()>& handler);

}  // namespace platform
