/*
 * Packs a question into one request, sends it through ShowMessageBox and splits the answer into
 * modal result and check box state; the short form delegates to the full one.
 */
#include "foundation/vxDialogs.h"

TMessageBoxRequest CheckBoxRequest(const std::string& Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, const std::string& CheckCaption) {
  TMessageBoxRequest r;
  r.Text = Msg;
  r.DlgType = DlgType;
  r.Buttons = Buttons;
  // A flag of its own, so an empty caption still asks for a check box.
  r.HasCheckBox = true;
  r.CheckCaption = CheckCaption;
  return r;
}

int32_t MessageDlgCheck(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        int32_t HelpCtx, const std::string& CheckCaption, bool& Checked) {
  return MessageDlgCheckPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, std::string(), CheckCaption,
                                Checked);
}

int32_t MessageDlgCheckPosHelp(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                               int32_t HelpCtx, int32_t X, int32_t Y,
                               const std::string& /*HelpFileName*/, const std::string& CheckCaption,
                               bool& Checked) {
  TMessageBoxRequest r = CheckBoxRequest(Msg, DlgType, Buttons, CheckCaption);
  r.HelpCtx = HelpCtx;
  r.X = X;
  r.Y = Y;
  const TMessageBoxAnswer a = ShowMessageBox(r);
  // Overwritten whichever button answered; the caller's earlier value never reaches the request.
  Checked = a.Checked;
  return a.ModalResult;
}
