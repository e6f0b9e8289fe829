#include "foundation/ui/vxDialogsUi.h"

#include <QMessageBox>

#include "platform/ui/MessageBoxUi.h"

TvxMessageForm* CreateMessageDialogCheck(const std::string& Msg, TMsgDlgType DlgType,
                                         TMsgDlgButtons Buttons, const std::string& CheckCaption) {
  TMessageBoxRequest r;
  r.Text = Msg;
  r.DlgType = DlgType;
  r.Buttons = Buttons;
  r.HasCheckBox = true;
  r.CheckCaption = CheckCaption;
  return CreateQtMessageBox(r);
}
