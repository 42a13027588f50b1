/*
 * Turns any exception into a numbered error and runs error handlers with that number readable
 * through currentErrorNumber. OnErrorGoTo runs the steps and, when they throw, runs the handler
 * inside a CurrentErrorScope. ReportUntrapped shows in a message box whatever a handler lets
 * escape. ApplicationEnded passes through OnErrorGoTo untouched, and in ReportUntrapped it exits
 * the event loop.
 */
#include "platform/error_modes.h"

#include "platform/message_box.h"

#include <QCoreApplication>

namespace platform {

namespace {
int g_currentError = 0;
// The number given to any exception that is not already a NumberedError.
constexpr int InternalError = 51;

// Sets the current number for its lifetime and restores the previous one afterwards, so a nested
// handler's number does not outlive it.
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
        std::rethrow_exception(error);
    } catch (const NumberedError& e) {
        return e;
    } catch (const std::exception& e) {
        return NumberedError(InternalError, e.what());
    } catch (...) {
        return NumberedError(InternalError, "Internal error");
    }
}

void OnErrorGoTo(const std::function<void()>& steps, const std::function<void()>& handler)
{
    int number = 0;
    try {
        steps();
        return;
    } catch (const ApplicationEnded&) {
        // Lets the unwinding from EndApplication reach the top instead of running the handler.
        throw;
    } catch (...) {
        number = asNumberedError(std::current_exception()).number();
    }
    CurrentErrorScope scope(number);
    handler();
}

void ReportUntrapped(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const ApplicationEnded&) {
        QCoreApplication::exit(0);
    } catch (...) {
        const NumberedError e = asNumberedError(std::current_exception());
        // A failure while showing the box is swallowed, so nothing escapes the report.
        try {
            MsgBox(QString::fromStdString(e.what()) + " (" + QString::number(e.number()) + ")",
                   MsgBoxStyle::Exclamation);
        } catch (...) {
        }
    }
}

}  // namespace platform
