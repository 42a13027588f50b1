#pragma once
// The one error type of the program: a number and a text, as the user sees them.

#include <stdexcept>
#include <string>

namespace platform {

// Every error number the program raises, in one place.
namespace err {
inline constexpr int Overflow = 6;             // a whole number out of range
inline constexpr int TypeMismatch = 13;        // a text that is not a number
inline constexpr int InvalidDeviceId = 30257;  // the device went away under us
inline constexpr int DeviceNotOpen = 30263;    // nothing open, or an unknown device type
inline constexpr int DriverLoad = 30266;       // the device cannot start (no sound server, no soundfont, no drive)
inline constexpr int NotAvailable = 30274;     // an action this device cannot do
inline constexpr int InvalidFilename = 30275;  // a file that is missing, unreadable or of the wrong kind
inline constexpr int DialogCancelled = 32755;  // the user cancelled the file dialog
}  // namespace err

class NumberedError : public std::runtime_error {
public:
    NumberedError(int number, const std::string& text) : std::runtime_error(text), number_(number) {}
    explicit NumberedError(int number);
    int number() const noexcept { return number_; }

private:
    int number_;
};

// The standard text for an error number, used when a raiser gives none.
std::string errorText(int number);

}  // namespace platform
