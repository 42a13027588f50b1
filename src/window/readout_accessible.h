// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read-outs for screen readers: a label that shows a value (the device, the
// length of the track) keeps a name of its own and offers its caption as text,
// as the time read-out's text box does.

class QLabel;
class QString;

namespace window {

void exposeAsReadout(QLabel* label, const QString& name);

}  // namespace window
