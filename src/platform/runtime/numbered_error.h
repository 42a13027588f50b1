// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one error type of the program: a number and a text, as the user sees them.

#include <QLoggingCategory>

#include <stdexcept>
#include <string>

namespace platform {

// Every error number the program raises, in one place; errorText() holds their texts.
namespace err {
inline constexpr int Overflow = 6;                    // a whole number out of range
inline constexpr int TypeMismatch = 13;               // a text that is not a number
inline constexpr int InternalError = 51;              // a fault that is not a numbered error
inline constexpr int InvalidPropertyValue = 380;      // a control's property set out of its range
inline constexpr int InvalidPropertyArrayIndex = 381;  // a list item that is not there
inline constexpr int InvalidDeviceId = 30257;         // the device went away under us
inline constexpr int DeviceNotOpen = 30263;           // nothing open, or an unknown device type
inline constexpr int DriverLoad = 30266;  // the device cannot start (no sound server, no soundfont, no drive)
inline constexpr int NotAvailable = 30274;     // an action this device cannot do
inline constexpr int InvalidFilename = 30275;  // a file that is missing, unreadable or of the wrong kind
inline constexpr int DialogCancelled = 32755;  // the user cancelled the file dialog
}  // namespace err

// Why an error was raised, beyond its number: off by default, shown with
// QT_LOGGING_RULES="cdplayer.*=true".
Q_DECLARE_LOGGING_CATEGORY(errorDetails)

class NumberedError : public std::runtime_error {
public:
    // The error with its standard text.
    explicit NumberedError(int number);
    // The same, with a note for developers of why it was raised; the note goes to the
    // errorDetails category, and the user still sees only the standard text.
    NumberedError(int number, const char* detail);
    int number() const noexcept { return number_; }

private:
    int number_;
};

// The standard text for an error number.
std::string errorText(int number);

// Whether a number is one of the media devices' own errors.
bool isMediaError(int number);

}  // namespace platform
