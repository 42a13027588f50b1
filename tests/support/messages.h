// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the message boxes a test provokes instead of showing them.

#include "platform/widgets/message_box.h"

#include <vector>

namespace testsupport {

class MessageCapture {
public:
    MessageCapture()
    {
        platform::setMessagePresenter([this](const platform::MessageRecord& m) { messages.push_back(m); });
    }
    ~MessageCapture() { platform::setMessagePresenter(nullptr); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<platform::MessageRecord> messages;
};

}  // namespace testsupport
