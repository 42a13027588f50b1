// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modal message boxes with an OK button, behind a seam that tests can replace.

#include <QString>

#include <functional>

namespace platform {

enum class MsgBoxStyle { OkOnly, Exclamation };

struct MessageRecord {
    QString text;
    QString title;  // as shown: the application's title when none was passed
    MsgBoxStyle style = MsgBoxStyle::OkOnly;
};

// The title used by message boxes that pass none.
QString applicationTitle();

// Shows a message box and waits for OK.
void MsgBox(const QString& text, MsgBoxStyle style = MsgBoxStyle::OkOnly, const QString& title = QString());

// Replaces how message boxes are shown (tests read them instead); an empty function restores the real one.
using MessagePresenter = std::function<void(const MessageRecord&)>;
void setMessagePresenter(MessagePresenter presenter);

// The last catch before the event loop: an error no handler trapped is shown
// with its number and text, and the program goes on.
void ReportUntrapped(const std::function<void()>& handler);

}  // namespace platform
