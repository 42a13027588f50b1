// Telling the user why a media operation failed.

#include "window/cdplayer.h"

#include "platform/error_modes.h"
#include "platform/message_box.h"
#include "platform/numbered_error.h"

QString cdplayer::MciErrorText(int number)
{
    switch (number) {
    case platform::err::DriverLoad: return "Error load media device driver.";
    case platform::err::DeviceNotOpen: return "The device is not open or is not known.";
    case platform::err::InvalidDeviceId: return "Invalid device id.";
    case platform::err::NotAvailable: return "Action not available for this device.";
    case platform::err::InvalidFilename: return "Invalid filename.";
    default: return "Unknown error (" + platform::NumberText(number) + ").";
    }
}

void cdplayer::ShowMciError()
{
    const int n = platform::currentErrorNumber();
    platform::MsgBox(MciErrorText(n), platform::MsgBoxStyle::Exclamation, "");
}
