#include "input/shell/ui/editview/ModelView.h"

#include "input/forms/ui/InpWizrd.h"
#include "input/shell/ui/editview/InpAnWin.h"

#include <QPointer>

void SyncEditingView(TInpAnimationWindow* View, TWizardForm* Window) {
  if (View->Model != Window->Model) View->SetModel(Window->Model);
  View->EditMode = Window->ViewEditMode;
  View->SelectedElement = Window->ViewSelected;
  View->CanDrag = Window->CanDragBodies;
  if (View->InsertMode != Window->ViewInserting) View->SetInsertMode(Window->ViewInserting);
}

TAnimationWindow* CreateEditingView(TWizardForm* Window) {
  auto* V = new TInpAnimationWindow(Window);
  V->NeedsModelWindow = true;
  QPointer<TWizardForm> W(Window);
  V->BeforeDraw = [V, W] {
    if (W) SyncEditingView(V, W);
  };
  V->CanDragChanged = [W](bool On) {
    if (W) W->CanDragBodies = On;
  };
  V->OnSelectElement = [W](TBasicElement* E) {
    if (W) W->SelectElement(E);
  };
  return V;
}
