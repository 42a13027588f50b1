// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/numbered_error.h"

#include <algorithm>
#include <array>

namespace platform {

// Messages below warning level are off unless the logging rules turn them on, so the notes from
// NumberedError's second constructor stay hidden by default.
Q_LOGGING_CATEGORY(errorDetails, "cdplayer.errors", QtWarningMsg)

namespace {

struct ErrorEntry {
    int number;
    const char* text;
};

// The count in the type must equal the entries listed; their order is free, since the lookup scans
// every entry.
constexpr std::array<ErrorEntry, 11> ErrorTable{{
    {err::Overflow, "Overflow"},
    {err::TypeMismatch, "Type mismatch"},
    {err::InternalError, "Internal error"},
    {err::InvalidPropertyValue, "Invalid property value"},
    {err::InvalidPropertyArrayIndex, "Invalid property array index"},
    {err::InvalidDeviceId, "Invalid device id."},
    {err::DeviceNotOpen, "The device is not open or is not known."},
    {err::DriverLoad, "Error load media device driver."},
    {err::NotAvailable, "Action not available for this device."},
    {err::InvalidFilename, "Invalid filename."},
    {err::DialogCancelled, "Cancel was selected."},
}};

const ErrorEntry* findError(int number)
{
    const auto* entry = std::find_if(ErrorTable.begin(), ErrorTable.end(),
                                     [number](const ErrorEntry& e) { return e.number == number; });
    return entry == ErrorTable.end() ? nullptr : entry;
}

}  // namespace

std::string errorText(int number)
{
    const ErrorEntry* entry = findError(number);
    // An unknown number still gets a text: 123 gives "Error 123".
    return entry ? entry->text : "Error " + std::to_string(number);
}

bool isMediaError(int number)
{
    // Both tests are needed: the range 30257..30275 holds five table entries, and a number inside
    // it that is not in the table, such as 30260, is not a media error.
    return number >= err::InvalidDeviceId && number <= err::InvalidFilename && findError(number);
}

NumberedError::NumberedError(int number) : std::runtime_error(errorText(number)), number_(number) {}

NumberedError::NumberedError(int number, const char* detail) : NumberedError(number)
{
    qCDebug(errorDetails, "error %d: %s", number, detail);
}

}  // namespace platform
