// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the open-file dialog in place of the user, and records what it was asked.

#include "platform/widgets/common_dialog.h"

#include <optional>
#include <vector>

namespace testsupport {

class DialogAnswers {
public:
    // Every dialog gets `answer`; nothing means the user cancels.
    explicit DialogAnswers(std::optional<QString> answer) : answer_(std::move(answer))
    {
        platform::CommonDialog::setOpenFileAnswerer([this](const platform::CommonDialog& d) {
            asked.push_back(d);
            return answer_;
        });
    }
    ~DialogAnswers() { platform::CommonDialog::setOpenFileAnswerer(nullptr); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    std::vector<platform::CommonDialog> asked;

private:
    std::optional<QString> answer_;
};

}  // namespace testsupport
