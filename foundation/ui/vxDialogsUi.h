// The message box with a check box as a window that the caller shows itself.
// MessageDlgCheck (foundation/vxDialogs.h) is the usual way to ask.
#pragma once

#include <string>

#include "platform/Messages.h"

class QMessageBox;

// The box of the system: message and icon above, the check box (object name
// "CheckBox", unchecked, shown also with an empty caption) and the row of
// buttons in kind order below, named and captioned after their kinds.
using TvxMessageForm = QMessageBox;

// Builds the box without showing it; the caller owns it.
TvxMessageForm* CreateMessageDialogCheck(const std::string& Msg, TMsgDlgType DlgType,
                                         TMsgDlgButtons Buttons, const std::string& CheckCaption);
