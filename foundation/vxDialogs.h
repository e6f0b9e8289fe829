// The system's own message box with a check box, for questions the user may
// answer once for all ("do not ask again"). The box goes through the one
// message-box route of the platform (platform/Messages.h): the programs show
// it with Qt, batch runs and tests answer it without showing anything.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Messages.h"

// The request of a box with a check box, centred and without help.
TMessageBoxRequest CheckBoxRequest(const std::string& Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, const std::string& CheckCaption);

// Shows the box centred on the screen; returns the modal result. Checked
// receives the final state of the check box (which always starts clear).
int32_t MessageDlgCheck(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        int32_t HelpCtx, const std::string& CheckCaption, bool& Checked);

// The full form: X >= 0 is the left edge and Y >= 0 the top edge of the box;
// a negative coordinate keeps the centred value. HelpFileName is accepted
// for the callers' sake: help is the installed HTML help, opened at HelpCtx.
int32_t MessageDlgCheckPosHelp(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                               int32_t HelpCtx, int32_t X, int32_t Y,
                               const std::string& HelpFileName, const std::string& CheckCaption,
                               bool& Checked);
