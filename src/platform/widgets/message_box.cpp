// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/message_box.h"

#include "platform/runtime/error_modes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
MessagePresenter& presenter()
{
    static MessagePresenter p;
    return p;
}

void showModal(const MessageRecord& record)
{
    // Exclamation shows the warning icon, and every other style shows none.
    QMessageBox box(record.style == MsgBoxStyle::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    record.title, record.text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
}  // namespace

QString applicationTitle() { return QStringLiteral("Mavo Cd Player"); }

void MsgBox(const QString& text, MsgBoxStyle style, const QString& title)
{
    // The record carries the title as shown, so a presenter sees the application title when none
    // was passed.
    const MessageRecord record{text, title.isEmpty() ? applicationTitle() : title, style};
    // A presenter, once set, replaces the modal box entirely.
    if (presenter())
        presenter()(record);
    else
        showModal(record);
}

void setMessagePresenter(MessagePresenter p) { presenter() = std::move(p); }

void ReportUntrapped(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const ApplicationEnded&) {
        QCoreApplication::exit(0);
    } catch (...) {
        const NumberedError e = asNumberedError(std::current_exception());
        // Showing the error can itself throw; that is swallowed so that nothing escapes
        // ReportUntrapped.
        try {
            MsgBox(QString::fromStdString(e.what()) + " (" + QString::number(e.number()) + ")",
                   MsgBoxStyle::Exclamation);
        } catch (...) {
        }
    }
}

}  // namespace platform
