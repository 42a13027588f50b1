/*
 * Gives each error number its standard text, and lets a NumberedError built from a number alone
 * carry that text.
 */
#include "platform/numbered_error.h"

namespace platform {

std::string errorText(int number)
{
    switch (number) {
    case err::Overflow: return "Overflow";
    case err::TypeMismatch: return "Type mismatch";
    case err::InvalidDeviceId: return "Invalid device id.";
    case err::DeviceNotOpen: return "The device is not open or is not known.";
    case err::DriverLoad: return "Error load media device driver.";
    case err::NotAvailable: return "Action not available for this device.";
    case err::InvalidFilename: return "Invalid filename.";
    case err::DialogCancelled: return "Cancel was selected.";
    // Numbers with no text of their own read as "Error" and the number, for example "Error 7".
    default: return "Error " + std::to_string(number);
    }
}

NumberedError::NumberedError(int number) : NumberedError(number, errorText(number)) {}

}  // namespace platform
