/*
 * Builds the unshown box from the same CheckBoxRequest that MessageDlgCheck goes through, so both
 * describe a question alike.
 */
#include "foundation/ui/vxDialogsUi.h"

#include <QMessageBox>

#include "foundation/vxDialogs.h"
#include "platform/ui/MessageBoxUi.h"

TvxMessageForm* CreateMessageDialogCheck(const std::string& Msg, TMsgDlgType DlgType,
                                         TMsgDlgButtons Buttons, const std::string& CheckCaption) {
  return CreateQtMessageBox(CheckBoxRequest(Msg, DlgType, Buttons, CheckCaption));
}
