// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the user why a media operation failed.

#include "window/cdplayer.h"

#include "platform/runtime/error_modes.h"
#include "platform/runtime/numbered_error.h"
#include "platform/widgets/message_box.h"

// Numbers the platform knows as media errors get its own message text; any other number n gives
// "Unknown error (n).".
QString cdplayer::MciErrorText(int number)
{
    if (platform::isMediaError(number)) return QString::fromStdString(platform::errorText(number));
    return "Unknown error (" + platform::NumberText(number) + ").";
}

// Reads the error that is current now, so call it from inside an error handler, as FILE_Open and
// mmControl1_Failure do.
void cdplayer::ShowMciError()
{
    const int n = platform::currentErrorNumber();
    platform::MsgBox(MciErrorText(n), platform::MsgBoxStyle::Exclamation, "");
}
